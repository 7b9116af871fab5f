#include "config/message_table.h"

namespace molven::config {

int messageMaxLength(int n) {
    (void)n;
    return 80;
}

core::StartResult loadMessageTable(const std::string& folder, MessageTable& table) {
    (void)folder;
    (void)table;
    return std::nullopt;
}

}  // namespace molven::config
