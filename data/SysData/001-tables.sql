-- The system database SysData.mdb of the program folder: step 1, its tables
-- and seed rows.
--
-- Identifiers are texts; the editors give a new row a new GUID text as id.
-- Key texts compare without regard to letter case (COLLATE NOCASE), as the
-- lookups of the system expect. Booleans are 0/1 (any non-zero reads true).
--
-- This step also brings a file made before the database carried a schema
-- version up to step 1: it creates only what is missing and inserts a seed
-- row only when its key is free, so a row the program changed stays as it is.
--
-- The administrator account is not in this file: the build adds it with the
-- account name and the password hash of its settings when it makes the file
-- (see README).

CREATE TABLE IF NOT EXISTS SysParam (
  id    TEXT COLLATE NOCASE PRIMARY KEY,
  chs   TEXT,
  eng   TEXT,
  user  TEXT,
  value TEXT
);

CREATE TABLE IF NOT EXISTS Role (
  id    TEXT COLLATE NOCASE PRIMARY KEY,
  chs   TEXT,
  eng   TEXT,
  issys INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS "User" (
  id      TEXT COLLATE NOCASE PRIMARY KEY,
  roleid  TEXT COLLATE NOCASE,
  chs     TEXT,
  eng     TEXT,
  zh      TEXT COLLATE NOCASE,
  pwd     TEXT,
  issys   INTEGER NOT NULL DEFAULT 0,
  disable INTEGER NOT NULL DEFAULT 0
);

-- Rights rows of a role; the role editor owns the columns beyond roleid.
CREATE TABLE IF NOT EXISTS Power (
  roleid  TEXT COLLATE NOCASE,
  powerid TEXT COLLATE NOCASE,
  chs     TEXT,
  eng     TEXT,
  value   TEXT
);

CREATE TABLE IF NOT EXISTS UnitType (
  id         TEXT COLLATE NOCASE PRIMARY KEY,
  chs        TEXT,
  eng        TEXT,
  baseunitid TEXT COLLATE NOCASE,
  issys      INTEGER NOT NULL DEFAULT 0
);

-- k: the factor to the type's base unit (value in the base unit = value × k).
CREATE TABLE IF NOT EXISTS UnitList (
  id    TEXT COLLATE NOCASE PRIMARY KEY,
  utid  TEXT COLLATE NOCASE,
  chs   TEXT,
  eng   TEXT,
  sign  TEXT,
  k     REAL NOT NULL DEFAULT 0,
  issys INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Dictionary (
  did   TEXT COLLATE NOCASE,
  gid   TEXT COLLATE NOCASE,
  id    TEXT COLLATE NOCASE,
  title TEXT,
  value TEXT
);
CREATE INDEX IF NOT EXISTS DictionaryKey ON Dictionary (did, gid, id);

-- Units of force (N), length (mm), area (mm²), stress (MPa), time (s) and
-- loading speed (N/s): the base unit of each type has k = 1.
INSERT OR IGNORE INTO UnitType (id, chs, eng, baseunitid, issys) VALUES
  ('FORCE',  '力',     'Force',  'N',     1),
  ('LENGTH', '长度',   'Length', 'MM',    1),
  ('AREA',   '面积',   'Area',   'MM2',   1),
  ('STRESS', '应力',   'Stress', 'MPA',   1),
  ('TIME',   '时间',   'Time',   'S',     1),
  ('SPEED',  '速度',   'Speed',  'N/S',   1);

INSERT OR IGNORE INTO UnitList (id, utid, chs, eng, sign, k, issys) VALUES
  ('N',     'FORCE',  '牛',         'Newton',            'N',      1,       1),
  ('KN',    'FORCE',  '千牛',       'Kilonewton',        'kN',     1000,    1),
  ('MN',    'FORCE',  '兆牛',       'Meganewton',        'MN',     1000000, 0),
  ('MM',    'LENGTH', '毫米',       'Millimetre',        'mm',     1,       1),
  ('CM',    'LENGTH', '厘米',       'Centimetre',        'cm',     10,      0),
  ('M',     'LENGTH', '米',         'Metre',             'm',      1000,    0),
  ('MM2',   'AREA',   '平方毫米',   'Square millimetre', 'mm²',    1,       1),
  ('CM2',   'AREA',   '平方厘米',   'Square centimetre', 'cm²',    100,     0),
  ('M2',    'AREA',   '平方米',     'Square metre',      'm²',     1000000, 0),
  ('MPA',   'STRESS', '兆帕',       'Megapascal',        'MPa',    1,       1),
  ('KPA',   'STRESS', '千帕',       'Kilopascal',        'kPa',    0.001,   0),
  ('GPA',   'STRESS', '吉帕',       'Gigapascal',        'GPa',    1000,    0),
  ('S',     'TIME',   '秒',         'Second',            's',      1,       1),
  ('MS',    'TIME',   '毫秒',       'Millisecond',       'ms',     0.001,   0),
  ('MIN',   'TIME',   '分',         'Minute',            'min',    60,      0),
  ('N/S',   'SPEED',  '牛每秒',     'Newton per second', 'N/s',    1,       1),
  ('KN/S',  'SPEED',  '千牛每秒',   'Kilonewton per second', 'kN/s', 1000,  1);

-- The administrators' role.
INSERT OR IGNORE INTO Role (id, chs, eng, issys) VALUES ('ADMIN', '系统管理员', 'Administrator', 1);
