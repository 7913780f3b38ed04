# Sourced by the check scripts that compare result digests across builds.
#
#   require_same_digests CHECK MISMATCH A B DIGEST_A DIGEST_B
#
# Returns if the digests of builds A and B are the same, line for line;
# else says "CHECK: MISMATCH; cases that differ (A < > B):" and the lines
# that differ, and exits the script with 1.
require_same_digests() {
  local check=$1 mismatch=$2 a=$3 b=$4 digest_a=$5 digest_b=$6
  [ "$digest_a" = "$digest_b" ] && return 0
  echo "$check: $mismatch; cases that differ ($a < > $b):" >&2
  diff <(echo "$digest_a") <(echo "$digest_b") >&2 || true
  exit 1
}
