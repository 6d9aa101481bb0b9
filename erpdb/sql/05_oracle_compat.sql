-- Gaps of the Oracle helpers. orafce's NVL cannot choose between its variants
-- when the first argument is an untyped NULL or an untyped bind parameter
-- (NVL(NULL, 1), NVL(:x, 'T')). These two variants settle that: numbers go to
-- double precision, texts to text. Calls with typed arguments (columns) keep
-- resolving to orafce's exact variants.
CREATE OR REPLACE FUNCTION public.nvl(double precision, integer) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT COALESCE($1, $2)';

CREATE OR REPLACE FUNCTION public.nvl(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS 'SELECT COALESCE($1, $2)';

GRANT EXECUTE ON FUNCTION public.nvl(double precision, integer), public.nvl(text, text) TO PUBLIC;
