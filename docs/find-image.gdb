# For gdb, attached to a processor that has stopped in the image: loads the symbols at the address
# where the image runs, which may be a copy's, and shows the call stack.
#
# usage: gdb-multiarch IMAGE.elf -ex 'target remote ...' -x docs/find-image.gdb

# The link-time words lie before all C++ code, and begin with their own link address and the GOT's.
set $link_address = (unsigned) &link_time_words
set $word = (unsigned *) ((unsigned) $pc & ~3)
while $word[0] != $link_address || $word[1] != (unsigned) &got_start
    set $word = $word - 1
end
set $offset = (unsigned) $word - $link_address
printf "The image runs at %#x\n", $offset

set confirm off
python gdb.execute('symbol-file -o $offset "%s"' % gdb.current_progspace().filename)
backtrace
