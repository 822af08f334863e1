-- The plan an ad was counted on. A dealer may hold several plans for the same condition of
-- vehicle (new or used), and the vehicle alone cannot tell which of them an ad took its priority
-- from: an ad removed would release it on all of them. ID_PLANO is written when the ad is
-- published or moved to a plan, and its removal releases that plan only. Ads stored before this
-- column have none and are released as before, on the plans of their vehicle's condition. The
-- column is added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'ICA_ANUNCIO' AND RDB$FIELD_NAME = 'ID_PLANO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ICA_ANUNCIO ADD ID_PLANO INTEGER';
END^

SET TERM ; ^
