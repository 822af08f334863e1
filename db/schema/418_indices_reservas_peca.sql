-- After an invoice's items the posting counts each part's reservations again: what work-order
-- requests hold, what work orders hold and what counter sales commit. None of those tables had an
-- index on the part, so each count read every row of the dealership (the work-order lines, with no
-- index at all, every row of the table). The part leads alone, so the indexes serve only lookups
-- by part and leave the plans of the other statements on these tables as they were.
CREATE INDEX IX_OFI_PECA_SOLICITADA_PECA ON OFI_PECA_SOLICITADA (ITEM_ESTOQUE);
CREATE INDEX IX_OFI_PECA_OS_PECA ON OFI_PECA_OS (ITEM_ESTOQUE);
CREATE INDEX IX_PEC_PECA_BALCAO_PECA ON PEC_PECA_BALCAO (ITEM_ESTOQUE);
