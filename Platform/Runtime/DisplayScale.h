// Picture and glyph sizes at the display scale of the workstation.
#pragma once

// Value × Factor (to hundredths) for factors above 1; never shrinks.
int ScaleByFactor(int Value, float Factor);
