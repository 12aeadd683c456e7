// The script language's built-in functions, by family.
#pragma once
