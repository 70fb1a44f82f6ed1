#!/usr/bin/env bash
# Prints a projection request that eliminates one variable t bounded from
# below only, by N inequalities over a box of 8 kept variables (0 <= v <= 10):
# the answer is the box.
#
#   one_sided.sh N
set -euo pipefail
n=${1:?number of bounds}
vars="v0, v1, v2, v3, v4, v5, v6, v7"
echo "vars $vars"
echo "exists t"
echo
formula=""
for ((j = 0; j < 8; j++)); do
  formula+="v$j >= 0 & v$j <= 10 & "
done
# Coefficients from a fixed linear congruential sequence, in -1 .. 1.
seed=12345
for ((i = 0; i < n; i++)); do
  bound="t >= $i"
  for ((j = 0; j < 8; j++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    c=$(((seed / 65536) % 3 - 1))
    if ((c > 0)); then bound+=" + $c * v$j"; elif ((c < 0)); then bound+=" - $((-c)) * v$j"; fi
  done
  formula+="$bound"
  ((i + 1 < n)) && formula+=" & "
done
echo "$formula"
