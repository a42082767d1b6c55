// The installer test's stand-in for the desktop's browser: registered in the test's Wine prefix
// as the program that opens HTML documents, it writes down the document it was asked to open,
// one line, and ends.
//
//   OpenRecorder.exe RECORD-FILE DOCUMENT
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::FILE* record = std::fopen(argv[1], "a");
    if (!record)
        return 1;
    std::fprintf(record, "%s\n", argv[2]);
    return std::fclose(record) == 0 ? 0 : 1;
}
