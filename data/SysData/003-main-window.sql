-- Step 3: the SysParam rows of the main window. The quick-bar buttons are all
-- shown (value 'True'); the three category buttons carry the category names
-- as chs. The last operator and the automatic login start empty. SKINNAME and
-- LASTTEST are written by the program when it first ends.
INSERT OR IGNORE INTO SysParam (id, chs, eng, value) VALUES
  ('DISPLAYBUTTON_01TC0', '弹性模量', 'Category 1', 'True'),
  ('DISPLAYBUTTON_01TC1', '抗压强度', 'Category 2', 'True'),
  ('DISPLAYBUTTON_01TC2', '其他试验', 'Category 3', 'True'),
  ('DISPLAYBUTTON_02', '新建试验', 'New test', 'True'),
  ('DISPLAYBUTTON_03', '上升', 'Up', 'True'),
  ('DISPLAYBUTTON_04', '定位', 'Position', 'True'),
  ('DISPLAYBUTTON_05', '复位', 'Reset', 'True'),
  ('DISPLAYBUTTON_06', '打印报表', 'Print report', 'True'),
  ('DISPLAYBUTTON_07', '查询报表', 'Query reports', 'True'),
  ('DISPLAYBUTTON_08', '力值校准', 'Force calibration', 'True'),
  ('DISPLAYBUTTON_09', '设备设置', 'Device settings', 'True'),
  ('DISPLAYBUTTON_10', '试验信息', 'Test information', 'True'),
  ('DISPLAYBUTTON_11', '试验设置', 'Test settings', 'True'),
  ('DISPLAYBUTTON_12', '模拟破碎', 'Simulated break', 'True'),
  ('DISPLAYBUTTON_13', '结束一组', 'End group', 'True'),
  ('DISPLAYBUTTON_14', '退出', 'Exit', 'True'),
  ('USERID', '当前用户', 'Last operator', ''),
  ('USERAUTO', '自动登录', 'Automatic login', 'False');
