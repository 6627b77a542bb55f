-- Step 4: the after-sales contact shown by the after-sales window. The
-- installation enters its own telephone and QQ number in the values; until
-- then the window shows the placeholders.
INSERT OR IGNORE INTO SysParam (id, chs, eng, value) VALUES
  ('AFTERSALETEL', '售后电话', 'After-sales telephone', '(请填写售后电话)'),
  ('AFTERSALEQQ', '售后QQ', 'After-sales QQ', '(请填写售后QQ)');
