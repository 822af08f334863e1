-- Posting an invoice of the current month asks, for each of its parts, whether the part has any
-- other closed invoice of the month: with no index leading by dealership and part, each such
-- question read every invoice line of the dealership.
CREATE INDEX IX_FAT_MOVIMENTO_ITEM_PECA ON FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, ITEM_ESTOQUE);
