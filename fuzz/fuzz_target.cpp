// One libFuzzer target: HALVORN_FUZZ_TARGET names the parser entry
// (importTargets::names()). A broken rule aborts, so the fuzzer keeps the input.
#include "importTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString target = QStringLiteral(HALVORN_FUZZ_TARGET);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const importTargets::Outcome out = importTargets::run(target, bytes);
    if (!out.known || !out.fault.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", HALVORN_FUZZ_TARGET, out.known ? qPrintable(out.fault) : "no such target");
        std::abort();
    }
    return 0;
}
