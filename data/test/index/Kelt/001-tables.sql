-- The index template of the strength tests (Kelt.so): one info row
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
  mb    TEXT,
  bc    TEXT,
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
