/*
 * Leaves code 211 unnamed and hands the rest to the global KeyName.
 */
#include "config/key_name.h"

namespace config {

void KeyName(char* buffer, int code) {
    if (code == 211) {
        buffer[0] = '\0';
        return;
    }
    ::KeyName(buffer, code);
}

}  // namespace config
