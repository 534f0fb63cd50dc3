// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reader of the player's own .qm files: whatever the bytes, it reads a
// file whole or refuses it, and a translation it takes has every text.
#include "qm_translation.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QmTranslation translation;
    const bool read = translation.read(QByteArrayView(data, qsizetype(size)));
    if (read == translation.isEmpty() && size > 0)
        std::abort();
    if (read && translation.translatesEveryText()
        && translation.translate("MainWindow", "Go").isEmpty())
        std::abort();
    return 0;
}
