-- The posting looks up each entered part's pending parts by the dealership that ordered them
-- (REVENDA_PEDIDO), which the primary key does not lead with: each lookup read every pending part
-- of the company, concluded ones included. The part leads alone, as for the reservations' tables.
CREATE INDEX IX_OFI_PECA_PENDENTE_PECA ON OFI_PECA_PENDENTE (ITEM_ESTOQUE);
