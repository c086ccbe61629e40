/* Reaches for a header of pathjoin's sources, which a parent cannot see. */
#include "block_scan.h"

int main(void)
{
    return 0;
}
