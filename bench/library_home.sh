# Sourced by the benches that start the program on a home of its own:
#   library_home <home> <books> <maker>
# makes <home>/Documents/Folvane Library with <books> books by <maker>
# (not measured), unless a whole one is there already; a home whose making
# was cut short (its .making mark left) is made again.
library_home() {
    local home=$1 books=$2 maker=$3
    if [ ! -e "$home/Documents/Folvane Library/Folvane.fvl" ] || [ -e "$home/.making" ]; then
        rm -rf "$home"
        mkdir -p "$home"
        touch "$home/.making"
        echo "making a library of $books books (not measured)..."
        "$maker" "$home/Documents/Folvane Library" "$books" > /dev/null
        rm -f "$home/.making"
    fi
}
