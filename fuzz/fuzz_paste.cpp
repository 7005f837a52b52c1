// The paste fuzz target (pasteTarget.h). A broken rule aborts, so the fuzzer keeps the input.
#include "pasteTarget.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    pasteTarget::start(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fault = pasteTarget::run(bytes).fault;
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "paste: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
