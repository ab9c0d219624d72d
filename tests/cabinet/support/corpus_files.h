// The files of the cabinet test corpus (tests/data/cabinets), by name. The corpus tests build
// their tables from these names, so that listing the tests reads no file and runs no tool; each
// test opens its file when it runs, and a file that is missing fails its own test by name.
// CorpusListTest checks that the list and the folders agree, and that each mark is cabextract's
// verdict on the file.
#pragma once

namespace cabtest {

struct CorpusFile {
    const char* path;  // relative to the corpus folder
    bool wellFormed;   // cabextract, the oracle, accepts it
};

inline constexpr CorpusFile kCorpusFiles[] = {
    {"cabd/bad_folderindex.cab", false},
    {"cabd/bad_nofiles.cab", false},
    {"cabd/bad_nofolders.cab", false},
    {"cabd/bad_signature.cab", false},
    {"cabd/cve-2010-2800-mszip-infinite-loop.cab", false},
    {"cabd/cve-2014-9556-qtm-infinite-loop.cab", false},
    {"cabd/cve-2014-9732-folders-segfault.cab", false},
    {"cabd/cve-2015-4470-mszip-over-read.cab", false},
    {"cabd/cve-2015-4471-lzx-under-read.cab", false},
    {"cabd/cve-2017-11423-fname-overread.cab", false},
    {"cabd/cve-2018-18584-qtm-max-size-block.cab", false},
    {"cabd/filename-read-violation-1.cab", false},
    {"cabd/filename-read-violation-2.cab", false},
    {"cabd/filename-read-violation-3.cab", false},
    {"cabd/filename-read-violation-4.cab", false},
    {"cabd/hidden-file-bad-folderid.cab", false},
    {"cabd/hidden-file-beyond-eof.cab", false},
    {"cabd/hidden-files.cab", true},
    {"cabd/lzx-main-tree-no-lengths.cab", false},
    {"cabd/lzx-premature-matches.cab", false},
    {"cabd/mszip_lzx_qtm.cab", true},
    {"cabd/multi_basic_pt1.cab", false},
    {"cabd/multi_basic_pt2.cab", false},
    {"cabd/multi_basic_pt3.cab", false},
    {"cabd/multi_basic_pt4.cab", false},
    {"cabd/multi_basic_pt5.cab", false},
    {"cabd/normal_255c_filename.cab", true},
    {"cabd/normal_2files_1folder.cab", true},
    {"cabd/normal_2files_2folders.cab", true},
    {"cabd/partial_nodata.cab", false},
    {"cabd/partial_nofiles.cab", false},
    {"cabd/partial_nofolder.cab", false},
    {"cabd/partial_shortextheader.cab", false},
    {"cabd/partial_shortfile1.cab", false},
    {"cabd/partial_shortfile2.cab", false},
    {"cabd/partial_shortfolder.cab", false},
    {"cabd/partial_shortheader.cab", false},
    {"cabd/partial_str_nofname.cab", false},
    {"cabd/partial_str_noninfo.cab", false},
    {"cabd/partial_str_nonname.cab", false},
    {"cabd/partial_str_nopinfo.cab", false},
    {"cabd/partial_str_nopname.cab", false},
    {"cabd/partial_str_shortfname.cab", false},
    {"cabd/partial_str_shortninfo.cab", false},
    {"cabd/partial_str_shortnname.cab", false},
    {"cabd/partial_str_shortpinfo.cab", false},
    {"cabd/partial_str_shortpname.cab", false},
    {"cabd/reserve_---.cab", true},
    {"cabd/reserve_--D.cab", true},
    {"cabd/reserve_-F-.cab", true},
    {"cabd/reserve_-FD.cab", true},
    {"cabd/reserve_H--.cab", true},
    {"cabd/reserve_H-D.cab", true},
    {"cabd/reserve_HF-.cab", true},
    {"cabd/reserve_HFD.cab", true},
    {"cabd/search_basic.cab", true},
    {"cabd/search_tricky1.cab", true},
    {"large/large-files-cab.cab", true},
};

}  // namespace cabtest
