// Foundation: math, lists, text utilities, deflate, packed blocks, PNG and JPEG 2000 pictures.
#pragma once
