// The script language: compiler, translators, interpreter and binding table.
#pragma once
