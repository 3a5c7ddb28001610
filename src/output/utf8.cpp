/*
 * Steps back from the end of the bytes to find a sequence cut short there.
 */
#include "utf8.h"

std::size_t cutSequenceLength(const unsigned char *bytes, std::size_t count)
{
    for (std::size_t cut = 1; cut <= longestCutSequence && cut <= count; ++cut) {
        const unsigned char *const at = bytes + count - cut;
        const Utf8Lead lead = utf8Leads[*at];
        if (lead.length != 0) {
            // Ending in E2 82 gives 2, as a third byte may come; ending in ED A0 gives 0.
            if (cut >= lead.length || (cut >= 2 && !isSecondOf(lead, at[1])))
                return 0;
            for (std::size_t i = 2; i < cut; ++i)
                if (!isContinuation(at[i]))
                    return 0;
            return cut;
        }
        if (!isContinuation(*at))
            return 0;
    }
    return 0;
}
