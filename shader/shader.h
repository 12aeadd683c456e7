// The shader description translator: shader descriptions into effect text.
#pragma once
