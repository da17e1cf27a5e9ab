// libFuzzer target: any bytes as the prize plan read at start. The plan
// must hold together: prizes with names, each once, and places from 1 to
// the most; or a refusal on one line that names a line the bytes have, or
// says that no prize is listed, or that bytes with a NUL are no text.

#include "draw/PrizePlan.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<PrizePlan> plan = PrizePlan::Parse(bytes);

    if (!plan.Ok()) {
        const QString& text = plan.Error().text;
        if (text.contains(u'\n') || text.contains(u'\r'))
            __builtin_trap();
        if (text == QLatin1String("no prize in it"))
            return 0;
        // Only bytes with a NUL are refused as a whole, without a line.
        if (text == QLatin1String("not a text file")) {
            if (!bytes.contains('\0'))
                __builtin_trap();
            return 0;
        }
        const qsizetype lines = bytes.count('\n') + bytes.count('\r') + 1;
        bool number = false;
        const int line = text.section(u' ', 1, 1).chopped(1).toInt(&number);
        if (!text.startsWith(QLatin1String("line ")) || !number || line < 1 || line > lines)
            __builtin_trap();
        return 0;
    }
    if (plan.Value().Empty())
        __builtin_trap();
    QSet<QString> names;
    for (const Prize& prize : plan.Value().prizes) {
        if (prize.name.isEmpty() || prize.name != prize.name.trimmed() || names.contains(prize.name))
            __builtin_trap();
        if (prize.places < 1 || prize.places > PrizePlan::kPlacesAtMost)
            __builtin_trap();
        names.insert(prize.name);
    }
    return 0;
}
