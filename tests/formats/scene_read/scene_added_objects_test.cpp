// Added objects of a scene file in the quantised, packed and direct forms:
// positions, keys, texture ids, texts and tag records as the layouts give
// them, the byte block, and the refusals of damaged sections.
#include <cstring>
#include <string>

#include "tests/formats/scene_read/scene_section_fixture.h"

namespace kro {
namespace {

// Builds one small triangle object in four binary layouts, feeds the bytes to readAddedObjects and
// checks the World it fills. An ObjectShape says what to write: writeObject and writePositions
// turn it into bytes, and section puts the object count in front and packs the result for the
// layouts that need it. The header is not part of those bytes, so a test calls use with the same
// shape before it reads, or the reader would expect another layout. Results are checked through
// the fixture's w and consumed, and append settings go in through in.
enum class Form { A, A4, B, C };

const char* formName(Form f) {
  switch (f) {
    case Form::A:
      return "A";
    case Form::A4:
      return "A4";
    case Form::B:
      return "B";
    case Form::C:
      return "C";
  }
  return "";
}

// The form is told by two header fields together: objectPacking 3 or 4 selects the quantised
// layouts, and with 0 there packMode separates B (1) from C (0).
void setForm(SceneFileHeader& h, Form f) {
  h.addedObjectsPresent = 1;
  h.objectPacking = f == Form::A ? 3 : f == Form::A4 ? 4 : 0;
  h.packMode = f == Form::B ? 1 : 0;
}

// The three corners every fixture object has: in form A quantised in the box
// (0,0,0)-(2,4,8) moved by 10 on x per key, so that key k sits 10 k further.
constexpr uint32_t kQuantised[3][3] = {{65535, 0, 32768}, {0, 65535, 0}, {0, 0, 65535}};
// 65535 stands for the far side of the box, so it gives exactly 2, 4 or 8. The middle value 32768
// gives 8 * 32768 / 65535, just above 4, and the literal is that result in single precision.
const Vec3 kCorners[3] = {Vec3(2.0f, 0.0f, 4.00006103515625f), Vec3(0.0f, 4.0f, 0.0f), Vec3(0.0f, 0.0f, 8.0f)};

Vec3 cornerOfKey(int v, int key) { return Vec3(kCorners[v].x + 10.0f * key, kCorners[v].y, kCorners[v].z); }

// Describes one object to write. With keys at 0 the object has a single set of positions;
// otherwise one set is written per morph key.
struct ObjectShape {
  explicit ObjectShape(Form f) : form(f) {}
  Form form;
  int keys = 0;
  bool second = false;  // header byte 341 and the object's flag
  bool texts = false;   // header byte 327
  std::string text;
  uint32_t corner2 = 2;  // the third face index
  // Lets the written count disagree with the key data that follows, as the 513-key case needs.
  uint32_t keyCount = 0;  // as written; keys when 0
};

void writePositions(SceneBytes& b, const ObjectShape& s, int key) {
  const bool quantised = s.form == Form::A || s.form == Form::A4;
  // The quantised forms put the box's minimum and maximum before each key's corners. For key 1
  // that is (10,0,0)-(12,4,8), so the same 16-bit values land 10 further on x.
  if (quantised) b.vec3(Vec3(10.0f * key, 0, 0)).vec3(Vec3(10.0f * key + 2, 4, 8));
  for (int v = 0; v < 3; ++v) {
    if (quantised) {
      b.u16(kQuantised[v][0]).u16(kQuantised[v][1]).u16(kQuantised[v][2]);
    } else {
      b.vec3(cornerOfKey(v, key));
    }
    // Without morph keys the texture coordinates follow each corner. With keys, writeObject writes
    // them in blocks of their own.
    if (s.keys == 0) b.vec2(0.25f * v, 0.5f);
  }
}

void writeObject(SceneBytes& b, const ObjectShape& s) {
  const bool a = s.form == Form::A || s.form == Form::A4;
  // A4 shares the 64-byte name and the packing with A, but has 32-bit counts and face indices like
  // B and C.
  const bool wide = s.form != Form::A;
  b.name("CRATE", a ? 64 : 128);
  if (wide) {
    b.u32(3).u32(1);
  } else {
    b.u16(3).u16(1);
  }
  b.vec3(Vec3(1, 2, 3)).vec3(Vec3(4, 5, 6));
  const uint32_t keys = s.keyCount != 0 ? s.keyCount : static_cast<uint32_t>(s.keys);
  // This pair goes by a and not by wide: A4 keeps 16 bits here although its vertex and face counts
  // take 32.
  if (a) {
    b.u16(7).u16(keys);
  } else {
    b.u32(7).u32(keys);
  }
  // The flag byte exists only when the header announces second textures, and form C has none even
  // then.
  if (s.second && s.form != Form::C) b.u8(1);
  if (s.texts) {
    b.text(s.text);
    // One tag record for slot 2 with its three points, then 0xFFFFFFFF to end the list.
    b.u32(2).vec3(Vec3(1, 1, 1)).vec3(Vec3(2, 2, 2)).vec3(Vec3(3, 3, 3)).u32(0xFFFFFFFF);
  }
  if (s.keys == 0) {
    writePositions(b, s, 0);
  } else {
    if (s.form != Form::C) {
      for (int v = 0; v < 3; ++v) b.vec2(0.25f * v, 0.5f);
    }
    for (int k = 0; k < s.keys; ++k) {
      // The direct form repeats the coordinates per key; only the last are kept.
      if (s.form == Form::C) {
        // The 9.0 filler in all but the last block shows up in uv0 if a reader keeps the wrong
        // one.
        for (int v = 0; v < 3; ++v) b.vec2(k + 1 == s.keys ? 0.25f * v : 9.0f, k + 1 == s.keys ? 0.5f : 9.0f);
      }
      writePositions(b, s, k);
    }
  }
  if (s.form == Form::A) {
    b.u16(0).u16(1).u16(s.corner2).u16(9);
    if (s.second) b.u16(3);
  } else if (s.form == Form::A4) {
    // A4 mixes widths: 32-bit indices, but 16-bit texture ids as in A.
    b.u32(0).u32(1).u32(s.corner2).u16(9);
    if (s.second) b.u16(3);
  } else if (s.form == Form::B) {
    b.u32(0).u32(1).u32(s.corner2).u32(9);
    if (s.second) b.u32(3);
  } else {
    // Both textures share one word: 9 in the low half and 3 in the high half, 0x00030009.
    b.u32(0).u32(1).u32(s.corner2).u32(9 | (3u << 16));
  }
}

// A section of count copies of the object, then nothing else.
SceneBytes section(const ObjectShape& s, uint32_t count = 1) {
  SceneBytes content;
  // The object count is 16 bits wide in both quantised forms and 32 bits in B and C.
  if (s.form == Form::A || s.form == Form::A4) {
    content.u16(count);
  } else {
    content.u32(count);
  }
  for (uint32_t i = 0; i < count; ++i) writeObject(content, s);
  // Form C is stored as it stands; the other forms are wrapped as a packed block.
  if (s.form == Form::C) return content;
  SceneBytes file;
  file.packed(content);
  return file;
}

class AddedObjects : public SceneSectionTest {
 protected:
  void use(const ObjectShape& s) {
    setForm(w->header, s.form);
    w->header.addedSecondTexture = s.second ? 1 : 0;
    w->header.addedObjectTexts = s.texts ? 1 : 0;
  }
};

TEST_F(AddedObjects, EveryFormGivesTheSameObject) {
  for (Form form : {Form::A, Form::A4, Form::B, Form::C}) {
    for (bool second : {false, true}) {
      ObjectShape s{form};
      s.second = second;
      use(s);
      ASSERT_TRUE(read(section(s), readAddedObjects)) << formName(form);
      // The reader must stop exactly at the section's end, or whatever follows in a scene file
      // would be read from the wrong place.
      EXPECT_EQ(consumed, static_cast<long>(section(s).size())) << formName(form);
      ASSERT_EQ(w->addedCount, 1);
      const MeshObject& m = *w->addedObjects[0].mesh;
      EXPECT_STREQ(m.name, "CRATE");
      EXPECT_EQ(m.vertexCount, 3);
      EXPECT_EQ(m.faceCount, 1);
      EXPECT_EQ(m.POS.z, 3.0f);
      EXPECT_EQ(m.ROT.x, 4.0f);
      EXPECT_EQ(m.objectType, 7u);
      // The fixture writes no light intensity or reflect flag, so these are the values the load
      // itself gives.
      EXPECT_EQ(m.lightIntensity, -1.0f);
      EXPECT_EQ(m.reflectFlag, 0u);
      EXPECT_EQ(m.morphKeyCount, 0);
      for (int v = 0; v < 3; ++v) {
        // Exact in single precision, the form-A example included.
        EXPECT_EQ(m.vertices[v].position.x, kCorners[v].x) << formName(form) << v;
        EXPECT_EQ(m.vertices[v].position.y, kCorners[v].y) << formName(form) << v;
        EXPECT_EQ(m.vertices[v].position.z, kCorners[v].z) << formName(form) << v;
        EXPECT_EQ(m.vertices[v].uv0.x, 0.25f * v);
      }
      const MeshFace& f = m.faces[0];
      EXPECT_EQ(f.v[2], 2u);
      EXPECT_EQ(f.texture, 9);
      EXPECT_EQ(f.mark, 0u);
      // The direct form has no flag byte and takes the high half of its texture word.
      const bool hasSecond = form == Form::C || second;
      EXPECT_EQ(f.texture2, hasSecond ? 3 : 0) << formName(form) << second;
      EXPECT_EQ(m.copyFlag, second && form != Form::C ? 1 : 0);
      // The edges from corner 0 are about (-2,4,-4) and (-2,0,4). Their cross product has 16 on x,
      // so a computed normal cannot have a zero x.
      EXPECT_NE(m.faces[0].normal.x, 0.0f);  // normals computed
      w->freeAll();
    }
  }
}

TEST_F(AddedObjects, MorphKeysLeaveKeyZeroInTheVertices) {
  for (Form form : {Form::A, Form::B, Form::C}) {
    ObjectShape s{form};
    s.keys = 2;
    use(s);
    ASSERT_TRUE(read(section(s), readAddedObjects)) << formName(form);
    EXPECT_EQ(consumed, static_cast<long>(section(s).size())) << formName(form);
    const MeshObject& m = *w->addedObjects[0].mesh;
    ASSERT_EQ(m.morphKeyCount, 2);
    for (int v = 0; v < 3; ++v) {
      for (int k = 0; k < 2; ++k) {
        // Corner 0 has x 2 at key 0 and 12 at key 1, which shows that each key is unpacked with
        // its own box.
        EXPECT_FLOAT_EQ(m.morphKeys[k][v].position.x, cornerOfKey(v, k).x) << formName(form);
        EXPECT_FLOAT_EQ(m.morphKeys[k][v].position.z, cornerOfKey(v, k).z) << formName(form);
      }
      EXPECT_EQ(m.vertices[v].position.x, m.morphKeys[0][v].position.x);
      // Form C: the second of its two coordinate blocks.
      EXPECT_EQ(m.vertices[v].uv0.x, 0.25f * v) << formName(form);
      EXPECT_EQ(m.vertices[v].uv0.y, 0.5f) << formName(form);
    }
    w->freeAll();
  }
}

TEST_F(AddedObjects, TextsAndTagRecords) {
  struct Case {
    Form form;
    const char* text;
    const char* kept;  // null: no text
  };
  // An empty text is kept as an empty string in A and B, but leaves a null pointer in C.
  const Case kCases[] = {{Form::A, "", ""},           {Form::B, "", ""},          {Form::C, "", nullptr},
                         {Form::A, "INIT X", "INIT X"}, {Form::C, "INIT Y", "INIT Y"}};
  for (const Case& c : kCases) {
    ObjectShape s{c.form};
    s.texts = true;
    s.text = c.text;
    use(s);
    ASSERT_TRUE(read(section(s), readAddedObjects)) << formName(c.form);
    EXPECT_EQ(consumed, static_cast<long>(section(s).size()));
    const MeshObject& m = *w->addedObjects[0].mesh;
    if (c.kept == nullptr) {
      EXPECT_EQ(m.objectText, nullptr);
    } else {
      ASSERT_NE(m.objectText, nullptr);
      EXPECT_STREQ(m.objectText, c.kept);
    }
    // Only slot 2 was named by the record, so slot 0 must stay empty.
    EXPECT_EQ(w->addedObjects[0].anchors[0], nullptr);
    ASSERT_NE(w->addedObjects[0].anchors[2], nullptr);
    EXPECT_EQ(w->addedObjects[0].anchors[2]->points[2].y, 3.0f);
    w->freeAll();
  }
}

TEST_F(AddedObjects, ByteBlockWithOrWithoutTheSection) {
  for (uint8_t table : {1, 2}) {
    const uint32_t size = table == 1 ? 1024 : 2048;
    SceneBytes b;
    // The value wraps at 256, so the last byte is 250 for both sizes: 1023 * 7 + 1 = 7162, which
    // is 27 * 256 + 250.
    for (uint32_t j = 0; j < size; ++j) b.u8(j * 7 + 1);
    w->header.addedObjectsPresent = 2;  // no section
    w->header.addedByteTable = table;
    ASSERT_TRUE(read(b, readAddedObjects));
    EXPECT_EQ(consumed, static_cast<long>(size));
    EXPECT_EQ(w->addedObjects[size - 1].mark, static_cast<uint8_t>((size - 1) * 7 + 1));
  }
  // Appended: the file's bytes follow the objects held before, one per object read.
  ObjectShape s{Form::B};
  // Also sets addedObjectsPresent back to 1 after the loop left it at 2.
  use(s);
  w->header.addedByteTable = 0;
  ASSERT_TRUE(read(section(s, 3), readAddedObjects));
  // Marks every entry, so that the checks below can tell which ones the appended block overwrites.
  for (AddedObject& added : w->addedObjects) added.mark = 9;
  SceneBytes withBlock = section(s, 2);
  for (uint32_t j = 0; j < 1024; ++j) withBlock.u8(40 + j);
  w->header.addedByteTable = 1;
  in.appendLoad = true;
  in.addedBefore = 3;
  ASSERT_TRUE(read(withBlock, readAddedObjects));
  EXPECT_EQ(w->addedCount, 5);
  EXPECT_EQ(w->addedObjects[2].mark, 9);
  EXPECT_EQ(w->addedObjects[3].mark, 40);
  EXPECT_EQ(w->addedObjects[4].mark, 41);
  // The block holds 1,024 bytes, but only two objects were read, so the entry after them keeps its
  // 9.
  EXPECT_EQ(w->addedObjects[5].mark, 9);
  // A block shorter than its table is refused.
  in.appendLoad = false;
  w->header.addedObjectsPresent = 0;
  EXPECT_FALSE(read(SceneBytes().zeros(1023), readAddedObjects));
}

TEST_F(AddedObjects, AppendedTextureIdsTakeTheMergeBase) {
  ObjectShape s{Form::A};
  s.second = true;
  use(s);
  in.appendLoad = true;
  in.mergeBase = 5;
  ASSERT_TRUE(read(section(s), readAddedObjects));
  // The ids in the file are moved by the base: 9 + 5 = 14 and 3 + 5 = 8.
  EXPECT_EQ(w->addedObjects[0].mesh->faces[0].texture, 14);
  EXPECT_EQ(w->addedObjects[0].mesh->faces[0].texture2, 8);
  in.skipTextures = true;
  ASSERT_TRUE(read(section(s), readAddedObjects));
  // Skipping textures gives 0 and not the base. Appending is still on, so this object follows the
  // first at index 1.
  EXPECT_EQ(w->addedObjects[1].mesh->faces[0].texture, 0);
  EXPECT_EQ(w->addedObjects[1].mesh->faces[0].texture2, 0);
}

TEST_F(AddedObjects, DamagedSectionsAreRefused) {
  struct Case {
    const char* what;
    ObjectShape shape;
    uint32_t count;
    size_t cut;  // bytes dropped from the end (direct form)
  };
  // Claims 513 keys while only one is written; the count alone has to cause the refusal.
  ObjectShape keys513{Form::B};
  keys513.keyCount = 513;
  keys513.keys = 1;
  ObjectShape faceIndex{Form::C};
  // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
  faceIndex.corner2 = 3;
  ObjectShape faceIndexA{Form::A};
  faceIndexA.corner2 = 3;
  ObjectShape tags{Form::C};
  tags.texts = true;
  const Case kCases[] = {
      {"more than 512 keys", keys513, 1, 0},
      {"face index at the vertex count", faceIndex, 1, 0},
      {"face index at the vertex count, form A", faceIndexA, 1, 0},
      {"objects past the table", ObjectShape{Form::B}, 2049, 0},
      {"file ends inside the faces", ObjectShape{Form::C}, 1, 3},
      {"file ends inside the tag records", tags, 1, 60},
  };
  for (const Case& c : kCases) {
    use(c.shape);
    SceneBytes bad = section(c.shape, c.count == 2049 ? 1 : c.count);
    if (c.count == 2049) {
      // The count alone says 2,049 objects.
      SceneBytes content;
      content.u32(2049);
      writeObject(content, c.shape);
      bad = SceneBytes().packed(content);
    }
    bad.bytes.resize(bad.size() - c.cut);
    // The recovery file keeps the shape's form and options, because the header set by use still
    // applies, and undoes only the damaged counts and indices.
    ObjectShape goodShape = c.shape;
    goodShape.keyCount = 0;
    goodShape.corner2 = 2;
    expectRefusedThenRecovers(bad, section(goodShape), readAddedObjects, c.what);
  }
}

TEST_F(AddedObjects, TagSlotOutsideTheFourIsRefused) {
  ObjectShape s{Form::B};
  s.texts = true;
  use(s);
  // Built unpacked, so that a byte can be changed at a known offset before packing.
  SceneBytes content;
  content.u32(1);
  writeObject(content, s);
  // The tag record's slot word sits right after the text's NUL.
  const size_t slot = 4 + 128 + 8 + 24 + 8 + 1;
  // Stops the test if the layout written above changes and the offset no longer meets the slot
  // word.
  ASSERT_EQ(content.bytes[slot], 2);
  content.bytes[slot] = 4;
  expectRefusedThenRecovers(SceneBytes().packed(content), section(s), readAddedObjects, "tag slot 4");
}

TEST_F(AddedObjects, PackedBlockPastTheFileIsRefused) {
  ObjectShape s{Form::A};
  use(s);
  SceneBytes bad = section(s);
  bad.bytes.resize(bad.size() - 1);
  expectRefusedThenRecovers(bad, section(s), readAddedObjects, "block cut short");
  // An empty block holds no objects.
  SceneBytes empty;
  empty.u32(0).u32(0);
  ASSERT_TRUE(read(empty, readAddedObjects));
  EXPECT_EQ(w->addedCount, 0);
}

}  // namespace
}  // namespace kro
