#!/usr/bin/env bash
# The demo's clearing house: an SFTP server on 127.0.0.1 only, for the one
# account the demo's claim settings name, so that a claim run of the demo
# uploads its file somewhere a user can look at it. scripts/run.sh starts it
# beside the development server; the claim upload's test starts it the same way.
#   --root DIR       the account's files ("/" of its SFTP view); uploads land
#                    in DIR/<folder>
#   --host-key FILE  the relay's host key, made when missing and kept, so a
#                    key the demo accepted once stays valid (keep it outside DIR)
#   --port N         port on 127.0.0.1 (0: any free one)
#   --user NAME      the account; other names are refused
#   --folder PATH    the upload folder of the claim settings (made in DIR)
#   KALMORA_RELAY_PASSWORD  the account's password; empty: it signs in
#                    without one, as the demo's settings carry none
# Prints "Claim relay on 127.0.0.1:N ..." once it listens, or one line saying
# why it could not start (exit 1). Ends with its parent (the demo's script).
set -euo pipefail
# Debian's interpreter, which has the python3-asyncssh package.
exec /usr/bin/python3 -W ignore - "$@" <<'PY'
import argparse, asyncio, hmac, os, sys
parent = os.getppid()

def say(text):
    print(text, flush=True)

args = argparse.ArgumentParser()
for name in ("--root", "--host-key", "--user", "--folder"):
    args.add_argument(name, required=True)
args.add_argument("--port", type=int, required=True)
args = args.parse_args()
try:
    import asyncssh
except ImportError:
    say("Claim relay not started: python3-asyncssh is not installed (scripts/install-deps.sh installs it)")
    sys.exit(1)

root = os.path.abspath(args.root)
password = os.environ.get("KALMORA_RELAY_PASSWORD", "")

class Account(asyncssh.SSHServer):
    def begin_auth(self, username):
        # False: no sign-in step is needed, which holds only for the account
        # without a password; any other name finds every method refused.
        return username != args.user or bool(password)

    def password_auth_supported(self):
        return bool(password)

    def validate_password(self, username, given):
        return username == args.user and hmac.compare_digest(given.encode(), password.encode())

async def serve():
    os.makedirs(os.path.join(root, args.folder.strip("/")), exist_ok=True)
    if not os.path.exists(args.host_key):
        key = asyncssh.generate_private_key("ssh-ed25519")
        key.write_private_key(args.host_key)
        os.chmod(args.host_key, 0o600)
    server = await asyncssh.listen("127.0.0.1", args.port, server_host_keys=[args.host_key],
                                   server_factory=Account,
                                   sftp_factory=lambda chan: asyncssh.SFTPServer(chan, chroot=root.encode()))
    port = server.sockets[0].getsockname()[1]
    folder = os.path.join(root, args.folder.strip("/"))
    say(f"Claim relay on 127.0.0.1:{port} for \"{args.user}\"; uploaded claims land in {folder}")
    while parent == 1 or os.getppid() == parent:
        await asyncio.sleep(1)

try:
    asyncio.run(serve())
except Exception as e:  # one line, whatever stopped it
    say(f"Claim relay not started on 127.0.0.1:{args.port}: {e}")
    sys.exit(1)
except KeyboardInterrupt:
    pass
PY
