-- The data template of the strength tests (Kelt.so): the group rows
-- (info), one parameter row per block (param) and each block's recorded
-- curve (data). A test's data/<name>.mdb is copied from it when missing.
--
-- Every PARAM and GROUP item key of the default definitions is a column of
-- info, every PARAM key one of param; key texts compare without regard to
-- letter case. A curve is a blob of 8-byte samples (time s, load N, each an
-- IEEE single, little-endian). Every statement ends with ";" at the end of a line.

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

CREATE TABLE IF NOT EXISTS param (
  "key" TEXT COLLATE NOCASE,
  bm    TEXT COLLATE NOCASE,
  bmxh  INTEGER,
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
  yxlz  TEXT,
  yxqd  TEXT,
  syy   TEXT
);
CREATE INDEX IF NOT EXISTS param_block ON param ("key", bm, bmxh);

CREATE TABLE IF NOT EXISTS data (
  "key"   TEXT COLLATE NOCASE,
  bm      TEXT COLLATE NOCASE,
  bmxh    INTEGER,
  xh      INTEGER,
  size    INTEGER,
  "count" INTEGER,
  data    BLOB
);
CREATE INDEX IF NOT EXISTS data_block ON data ("key", bm, bmxh, xh);
