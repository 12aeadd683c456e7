// Sound and music: samples, stream output, tracker modules, Ogg Vorbis.
#pragma once
