-- The posting and the consolidation find the stock part of a public part number once per invoice
-- line: with only the primary key (company, stock part, public part) each lookup read every
-- relation of the company. The public part leads alone: keyed on the company as well, the index
-- (whose statistics stay empty until someone recomputes them) turned those lookups' join around
-- to walk the company's whole catalogue.
CREATE INDEX IX_PEC_ITEM_RELACAO_PUBLICO ON PEC_ITEM_RELACAO (ITEM_PUBLICO);
