-- The vehicle followed by its chassis alone: the revision schedule finds each row's vehicle, and
-- the vehicles of a cycle, by CHASSI (the primary key starts with EMPRESA).
CREATE INDEX IX_OFI_FICHA_SEGUIMENTO_CHASSI ON OFI_FICHA_SEGUIMENTO (CHASSI);
