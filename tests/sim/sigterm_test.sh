#!/usr/bin/env bash
# Starts korvu-sim with a scenario on picked ports, waits until it serves, sends SIGTERM and
# expects exit status 0. Also checks --help and that bad options and an invalid scenario are refused.
set -u
sim=$1
scenario=$2
log=$(mktemp)
trap 'rm -f "$log" "$log.bad"' EXIT

"$sim" --port 0 --scenario "$scenario" 2>"$log" &
pid=$!
for _ in $(seq 1 200); do
  grep -q "serving" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q "serving" "$log"; then
  echo "korvu-sim did not start:"; cat "$log"; kill "$pid" 2>/dev/null; exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
cat "$log"
if [[ $status -ne 0 ]]; then
  echo "korvu-sim exited with $status after SIGTERM"; exit 1
fi

# SIGTERM also ends a simulator whose program loops in library calls: table.concat through an
# __index that is table.concat looped in C for ever, and a sort of long strings for seconds.
"$sim" --port 0 2>"$log" &
pid=$!
for _ in $(seq 1 200); do
  grep -q "serving" "$log" && break
  sleep 0.05
done
script_port=$(grep -o "script [0-9]*" "$log" | head -1 | cut -d' ' -f2)
frame() {
  local n=${#1}
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n >> 24 & 255)) $((n >> 16 & 255)) $((n >> 8 & 255)) $((n & 255)))%s" "$1" >&3
}
exec 3<>"/dev/tcp/127.0.0.1/$script_port"
frame '{"jsonrpc":"2.0","id":1,"method":"login","params":["admin","admin"]}'
frame '{"jsonrpc":"2.0","id":2,"method":"sendString","params":["t = setmetatable({}, {__index = table.concat})\ns = (\"m\"):rep(4e6)\nl = {}\nfor i = 1, 2000 do l[i] = s end\nwhile true do pcall(table.concat, t, \"\", 1, 1e15) pcall(table.sort, l) end\n"]}'
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
exec 3>&-
if [[ $status -ne 0 ]]; then
  cat "$log"; echo "korvu-sim running a looping program exited with $status after SIGTERM"; exit 1
fi

"$sim" --help | grep -q -- "--scenario" || { echo "--help does not list --scenario"; exit 1; }
if "$sim" --robots 0 2>/dev/null; then
  echo "--robots 0 was accepted"; exit 1
fi

echo '{"events": [{"at": 1}]}' >"$log.bad"
if "$sim" --port 0 --scenario "$log.bad" 2>"$log"; then
  echo "an invalid scenario was accepted"; exit 1
fi
grep -q "exactly one action" "$log" || { echo "unclear error:"; cat "$log"; exit 1; }
