# Sourced by the benches that start the program on a virtual X display:
#   start_virtual_display <work folder> <bench name>
# starts Xvfb (1920x1200) on the first free display number from 57 on and
# sets display (its number) and xvfb (its process id, for the caller's own
# clean-up); its log goes to <work folder>/xvfb.log. Ends the bench in words
# when the server does not come up.
start_virtual_display() {
    local work=$1 name=$2 i
    display=57
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for i in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$display" ] || { echo "$name: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
}
