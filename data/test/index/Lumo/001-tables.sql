-- The index template of the elastic-modulus tests (Lumo.so): one info row
-- per group. A test's index/<name>.mdb is copied from it when missing.
--
-- Every PARAM and GROUP item key of the default definitions is a column;
-- key texts compare without regard to letter case. Every statement ends
-- with ";" at the end of a line.

CREATE TABLE IF NOT EXISTS info (
  "key" TEXT COLLATE NOCASE,
  bm    TEXT COLLATE NOCASE,
  zh    TEXT COLLATE NOCASE,
  ss    TEXT,
  gg    TEXT,
  sd    TEXT,
  ks    TEXT,
  xs    TEXT,
  lx    TEXT,
  p00   TEXT,
  p02   TEXT,
  p03   TEXT,
  p04   TEXT,
  p05   TEXT,
  p06   TEXT,
  p07   TEXT,
  p08   TEXT,
  p09   TEXT,
  sp0   TEXT,
  sp1   TEXT,
  sp2   TEXT,
  ss1   REAL,
  sd1   REAL,
  ks1   INTEGER,
  xs1   REAL,
  syrq  TEXT,
  syks  INTEGER,
  yxlz  TEXT,
  yxqd  TEXT,
  syy   TEXT,
  cp00  TEXT,
  cp01  TEXT,
  cp02  TEXT
);
CREATE INDEX IF NOT EXISTS info_group ON info ("key", bm);
