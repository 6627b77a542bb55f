#!/bin/sh
# Runs one suite of a GoogleTest program for CTest (GTestSuitesList.cmake):
#   RunSuite.sh <report.xml> <program> <argument>...
# The program writes its report (every case; a skipped one with its reason,
# which scripts/list-skipped lists) to <report.xml> when its run has got to
# the end. A program that ends with status 0 and no report ended before all
# its cases ran: a case called exit(0) or _exit(0), and the cases after it
# never ran. CTest would take that status for a pass; it fails here.
report=$1
shift
rm -f "$report" || exit 1
"$@" "--gtest_output=xml:$report"
status=$?
if [ "$status" -eq 0 ] && [ ! -s "$report" ]; then
  echo "RunSuite: $1 ended with status 0 before all its cases ran: the last case started above ended the program" >&2
  exit 1
fi
exit "$status"
