// File access for the game.  Paths are given as the game writes them
// ("data\se.vuk", "Key.dat"): backslashes separate folders and are turned
// into the host's separator; the path is relative to the working folder.
// Names are found as Windows finds them: a folder or file whose name
// differs from the game's only in letter case is the one meant, so data
// copied from Windows as "DATA/SOUND.VUK" serves "data\Sound.vuk".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Whether two names are equal in ASCII letters of any case ("Data",
// "DATA"), as names are found here.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The host path of a game path.  Each component names the entry of that
// exact name when there is one, otherwise the entry whose name equals it in
// ASCII letters of any case (of several, the first in byte order, so the
// choice never depends on the order the folder lists them).  A component
// that matches nothing keeps the game's spelling, and so does everything
// below it: a file the game creates gets the name it gives.  Safe on any
// thread.
std::string HostPath(const char* gamePath);
// fopen of HostPath(gamePath); null when it cannot be opened, errno saying
// why (ENOENT: there is no such file).  Only a regular file is opened for
// reading alone: not a FIFO (which would wait for a writer), a device or a
// folder (EINVAL; EISDIR for a folder).  A file whose permission bits allow
// nobody to write is not opened for writing (EACCES; also when the program
// runs with the rights to ignore them).  Fault switch
// "OpenFile(<game path>,<mode>)": a non-zero answer is the errno the open
// fails with.
std::FILE* OpenFile(const char* gamePath, const char* mode);

enum class WholeFileWrite {
    Written,     // the file now holds exactly the given bytes
    NotCreated,  // the file could not be created, is read-only or not the program's to write; unchanged
    Short,       // writing failed part way; the old file is unchanged
};
// Replaces a whole file so that a failed write never leaves it truncated:
// the bytes go to a temporary file beside it, which is flushed to disk and
// then put in the old one's place.  The path is followed one name at a time
// from the folders opened on the way, and every step (the checks, the
// temporary, the replacement, the clean-up) is done in the folder so found,
// on the things opened there: swapping a folder for a link, or the file for
// something else, while a save runs takes it nowhere else.  A symbolic link
// stays a link: the file it names (through a chain of links) is replaced,
// its temporary beside it; but a link that lies in a folder everybody may
// write to whose sticky bit is set (as /tmp) is followed only when it is
// the saver's own or the folder owner's, the system's rule for such folders,
// whether or not the system keeps it.  Only a regular file the program may
// write to is replaced: where the path (or the link) leads to a FIFO, a
// device, a folder, a chain of links too long to follow, a link refused or
// another's file closed to the program, nothing is written (NotCreated).
// What stands in the file's place is checked again as it is replaced (the
// two are exchanged in one step, and a thing the save may not replace is
// put back): a FIFO or another's file swapped in meanwhile stays (NotCreated).
// A file replaced keeps its read, write and execute bits (never a set-user,
// set-group or sticky bit), and its owner and group where the program may
// give them (as root); a new one gets the bits any file the program makes
// gets.  The temporaries of the same file that writes killed part way left
// behind (those named for it by a process that no longer runs, last
// written ten minutes ago or more) are removed first.  Fault switches
// "WriteWholeFile(<game path>)", asked once the temporary is made: the
// number of bytes written before the write fails, or -1 for a file that
// cannot be created; "renameat2", asked at each exchange or rename that
// may not replace: a non-zero answer is the errno it fails with (EINVAL, as
// on a file system that can do neither, NFS or older FAT, where the save
// checks the file's place once more just before a plain rename).
WholeFileWrite WriteWholeFile(const char* gamePath, const void* data, std::size_t size);

}  // namespace platform
