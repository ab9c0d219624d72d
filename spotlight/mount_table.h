// The file systems mounted on a POSIX system, as its mount table lists them, and which of them
// the Spotlight harvest may search for the caches of a Windows installation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TMount {
    std::filesystem::path Point;  // where it is mounted
    std::string Type;             // the file system's type as the table names it ("ntfs3", "tmpfs")
};

// The mounts of a table in the format of /proc/self/mounts, in its order: one line per mount,
// its fields separated by blanks (device, mount point, type, options, two numbers), a blank,
// tab, newline or backslash inside a field written as an octal escape ("\040"). A line of
// fewer than three fields is left out.
std::vector<TMount> ParseMountTable(std::string_view text);

// The system's own table (/proc/self/mounts); none on Windows, where the caches lie below
// LOCALAPPDATA alone.
std::vector<TMount> SystemMounts();

// Whether a file system of this type can hold a Windows installation: NTFS ("ntfs", "ntfs3",
// and "fuseblk", as ntfs-3g shows a disk), FAT and exFAT ("vfat", "exfat"), and WSL's drives
// ("9p", "drvfs"). Any other type cannot: memory, overlay and kernel file systems, network
// shares and the FUSE file systems that any user may mount are places where someone other
// than the disk's owner may have laid out a cache.
bool MayHoldWindows(std::string_view type);
