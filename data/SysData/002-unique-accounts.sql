-- Step 2: an account name ("User".zh) belongs to one user, without regard to
-- letter case (the login compares it that way). On a file whose users already
-- share an account name in some letter case the step fails, and the build
-- names the clash and leaves the file as it was: rename one of the accounts
-- with the user editor, then build again.
CREATE UNIQUE INDEX IF NOT EXISTS UserAccount ON "User" (zh COLLATE NOCASE);
