// Horizontal text alignment shared by dataset fields and painted controls, so
// a field's alignment can be handed to a control as it is.
#pragma once

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
