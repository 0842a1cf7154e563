#!/bin/sh
# Runs a command in a network namespace of its own: no routes and no interface
# up, so nothing it sends can leave the machine. Exits 77 (skipped) where no
# namespace can be made.
if unshare --net true 2>/dev/null; then
  exec unshare --net "$@"
elif unshare --map-root-user --net true 2>/dev/null; then
  exec unshare --map-root-user --net "$@"
fi
echo "no network namespace can be made here"
exit 77
