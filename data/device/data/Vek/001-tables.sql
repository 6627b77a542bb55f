-- The data file of a device channel's calibration records (a copy is made for each
-- channel as data/<device file>@<channel>.mdb): step 1, its tables.
--
-- Every row carries the record key (device key + "@" + channel key) and the
-- record code bm. Key texts compare without regard to letter case, as the
-- lookups expect. syrq is the date and time of the save as
-- "yyyy-MM-dd HH:mm:ss" (local time), so it sorts and compares as text.

CREATE TABLE IF NOT EXISTS info (
  key TEXT COLLATE NOCASE,
  bm TEXT COLLATE NOCASE,
  zh TEXT COLLATE NOCASE,
  gg TEXT,
  sd TEXT,
  mb TEXT,
  bc TEXT,
  ss TEXT,
  ks TEXT,
  xs TEXT,
  lx TEXT,
  p00 TEXT,
  p01 TEXT,
  p02 TEXT,
  p03 TEXT,
  p04 TEXT,
  p05 TEXT,
  p06 TEXT,
  p07 TEXT,
  p08 TEXT,
  p09 TEXT,
  p10 TEXT,
  p11 TEXT,
  p12 TEXT,
  p13 TEXT,
  p14 TEXT,
  p15 TEXT,
  p16 TEXT,
  p17 TEXT,
  p18 TEXT,
  p19 TEXT,
  syks TEXT,
  yxlz TEXT,
  yxqd TEXT,
  cp00 TEXT,
  cp01 TEXT,
  cp02 TEXT,
  cp03 TEXT,
  cp04 TEXT,
  cp05 TEXT,
  cp06 TEXT,
  cp07 TEXT,
  cp08 TEXT,
  cp09 TEXT,
  cp10 TEXT,
  cp11 TEXT,
  cp12 TEXT,
  cp13 TEXT,
  cp14 TEXT,
  cp15 TEXT,
  cp16 TEXT,
  cp17 TEXT,
  cp18 TEXT,
  cp19 TEXT,
  syy TEXT,
  syrq TEXT
);

CREATE INDEX IF NOT EXISTS info_key_bm ON info ([key], bm);

CREATE TABLE IF NOT EXISTS param (
  key TEXT COLLATE NOCASE,
  bm TEXT COLLATE NOCASE,
  zh TEXT COLLATE NOCASE,
  bmxh INTEGER,
  p00 TEXT,
  p01 TEXT,
  p02 TEXT,
  p03 TEXT,
  syy TEXT,
  syrq TEXT
);

CREATE INDEX IF NOT EXISTS param_key_bm ON param ([key], bm);

CREATE TABLE IF NOT EXISTS data (
  key TEXT COLLATE NOCASE,
  bm TEXT COLLATE NOCASE,
  bmxh INTEGER,
  xh INTEGER,
  size INTEGER,
  count INTEGER,
  data BLOB
);

CREATE INDEX IF NOT EXISTS data_key_bm ON data ([key], bm);
