#!/usr/bin/env bash
# Builds the program, starts the development server with the demo data on a
# free port, writes a workstation configuration that points at it, and runs
# the client there. The demo administrator signs in as admin / admin.
#   KALMORA_PORT=N     use this request port (messaging takes N+1)
#   SKIP_DEPS=1        do not install the Debian packages first
#   SKIP_BUILD=1       use what is built already
#   KALMORA_REAL_SCANNERS=1 scan with this machine's scanners instead of
#                      SANE's test device
#   KALMORA_KEEP_DEMO=1 keep the demo database of the last run (by default
#                      each run starts from fresh demo data, so a database
#                      from an older build never gets in the way)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
[ -n "${SKIP_DEPS:-}" ] || bash scripts/install-deps.sh
if [ -z "${SKIP_BUILD:-}" ]; then
  BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi

SERVER="$BUILD_DIR/Server/kalmora-server"
CLIENT="$BUILD_DIR/Source/kalmora"
[ -x "$SERVER" ] || SERVER=$(find "$BUILD_DIR" -type f -name kalmora-server -perm -u+x | head -n1)
[ -x "$CLIENT" ] || CLIENT=$(find "$BUILD_DIR" -type f -name kalmora -perm -u+x | head -n1)
[ -x "$SERVER" ] && [ -x "$CLIENT" ] || { echo "kalmora and kalmora-server are not built in $BUILD_DIR" >&2; exit 1; }

# A port whose neighbour (messaging) is free as well.
free_port() {
  python3 - <<'PY'
import socket
for _ in range(50):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close()
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", p + 1)); t.close(); print(p); break
    except OSError:
        t.close()
PY
}
PORT=${KALMORA_PORT:-$(free_port)}

DEMO_DIR="$BUILD_DIR/demo"
mkdir -p "$DEMO_DIR"
[ -n "${KALMORA_KEEP_DEMO:-}" ] || rm -f "$DEMO_DIR"/kalmora-demo.sqlite*
"$SERVER" --db "$DEMO_DIR/kalmora-demo.sqlite" --port "$PORT" --demo >"$DEMO_DIR/server.log" 2>&1 &
SERVER_PID=$!
RELAY_PID=
trap 'kill "$SERVER_PID" $RELAY_PID 2>/dev/null || true' EXIT

# Wait until the server listens (it may first create the demo database).
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  kill -0 "$SERVER_PID" 2>/dev/null || { cat "$DEMO_DIR/server.log" >&2; exit 1; }
  sleep 0.1
done

# The demo practice keeps timesheets (the book's "Time sheet", "Post
# Timesheet..." and the Reports menu's Timesheet group); KALMORA_TIMESHEETS=N
# leaves them off. The in-memory demo of the tests keeps the setting off.
# KALMORA_MULTIPLE_ENTRIES=Y turns the practice's multiple service entry on
# in the demo settings ("New Treatment" then adds several services at once).
python3 - "$DEMO_DIR/kalmora-demo.sqlite" "${KALMORA_TIMESHEETS:-Y}" "${KALMORA_MULTIPLE_ENTRIES:-N}" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
if sys.argv[2] == "Y":
    db.execute("UPDATE KALMORA SET TIMESHEET_ENABLED = 'Y'")
if sys.argv[3] == "Y":
    db.execute("UPDATE KALMORA SET MULTIPLE_ENTRIES = 'Y'")
db.commit()
PY

# The demo's clearing house ("Summit Claims Relay", which the electronic payor
# sends its claims to): an SFTP server on the address, port, account and
# upload folder its claim settings name, its files in the demo folder. Without
# it the demo runs on and its claim runs report that the upload failed.
mapfile -t RELAY < <(python3 - "$DEMO_DIR/kalmora-demo.sqlite" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1], timeout=10).execute(
    "SELECT SFTP_PORT, SFTP_USERNAME, SFTP_UPLOADFOLDER, COALESCE(SFTP_PASSWORD, '') FROM CLEARING_HOUSE "
    "WHERE DESCRIPTION = 'Summit Claims Relay' AND COALESCE(DELETED, 'N') <> 'Y'").fetchone()
print("\n".join(str(v or "") for v in row) if row else "")
PY
)
if [ -n "${RELAY[0]:-}" ]; then
  KALMORA_RELAY_PASSWORD="${RELAY[3]:-}" bash scripts/demo-relay.sh --root "$DEMO_DIR/clearing-house" \
    --host-key "$DEMO_DIR/clearing-house.key" --port "${RELAY[0]}" --user "${RELAY[1]:-}" \
    --folder "${RELAY[2]:-/}" >"$DEMO_DIR/relay.log" 2>&1 &
  RELAY_PID=$!
  for _ in $(seq 1 50); do
    grep -q '^Claim relay on' "$DEMO_DIR/relay.log" && break
    kill -0 "$RELAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '^Claim relay on' "$DEMO_DIR/relay.log"; then
    grep -m1 '^Claim relay on' "$DEMO_DIR/relay.log" >&2
  else
    echo "$(tail -n1 "$DEMO_DIR/relay.log" | grep . || echo "Claim relay not started") (claims cannot be sent in this demo)" >&2
    kill "$RELAY_PID" 2>/dev/null || true
    RELAY_PID=
  fi
else
  echo "Claim relay not started: the demo has no \"Summit Claims Relay\" clearing house" >&2
fi

# The clearing house's demo answers (Actions -> "TA1/999/277 Acknowledgment...").
mkdir -p "$DEMO_DIR/Acknowledgements"
cp "$ROOT/Server/Demo/Acknowledgements/"*.txt "$DEMO_DIR/Acknowledgements/"
# The insurer's demo remittance advice (Actions -> "Import EDI835 Remittance...").
mkdir -p "$DEMO_DIR/Remittance"
cp "$ROOT/Server/Demo/Remittance/"*.txt "$DEMO_DIR/Remittance/"

# The demo Word template (General -> "Import Word Template ..." maps its
# bookmarks; the client's Documents menu then fills it).
TEMPLATES_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/Kalmora3/Documents/Templates"
mkdir -p "$TEMPLATES_DIR"
cp "$ROOT/Server/Demo/Templates/"*.docx "$TEMPLATES_DIR/"

# The workstation's server list: one entry, so the client connects at once.
cat >"$DEMO_DIR/KalmoraClient3.config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<kalmora3>
  <host>127.0.0.1</host>
  <port>$PORT</port>
  <servers>
    <server>
      <description>Demo Server</description>
      <host>127.0.0.1</host>
      <port>$PORT</port>
    </server>
  </servers>
</kalmora3>
XML

# The scanner dialog offers SANE's test device (a generated page) unless
# KALMORA_REAL_SCANNERS=1 keeps the machine's own SANE configuration.
if [ -z "${KALMORA_REAL_SCANNERS:-}" ]; then
  mkdir -p "$DEMO_DIR/sane"
  echo test >"$DEMO_DIR/sane/dll.conf"
  printf 'number_of_devices 1\nmode Color\ntest-picture "Color pattern"\n' >"$DEMO_DIR/sane/test.conf"
  export SANE_CONFIG_DIR="$DEMO_DIR/sane"
fi

echo "Demo server on 127.0.0.1:$PORT; sign in as admin / admin." >&2
cd "$DEMO_DIR"
"$CLIENT" "$@"
