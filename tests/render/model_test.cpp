/*
 * Tests that turn model bytes into materials, meshes and shapes, then into textures and draw
 * calls. The plain read tests build a model in memory, write it with qvf::Write and parse the
 * bytes back, so writer and reader are checked against one another. The load tests put archives
 * into the test folder first and go through Open, LoadTextures or a stepped loader queue, where
 * textures can be read just while their package is open. Nearly all of them start from one small
 * model whose second material belongs to a shape without vertices, which is how used and unused
 * materials are told apart.
 */
#include "render/model.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <functional>
#include <string>

#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "runtime/file_base.h"
#include "tests/render/render_fixture.h"
#include "tools/qvf/qvf_writer.h"

namespace {

class ModelRead : public ::testing::Test {
protected:
    // The memory pools have to exist before a ModelData reads anything, and these tests need no GL
    // context, so this is the whole setup.
    void SetUp() override { rendertest::EnsurePools(); }
};

// Shape i is drawn with material i: the 2 x 2 quad uses "a/b/c.tga" and the empty shape uses
// "d.tga". Several tests depend on that second shape staying empty, so giving it vertices changes
// how many textures they expect.
qvf::Model TwoMaterialModel() {
    qvf::Model model;
    model.materials.resize(2);
    model.materials[0].name = "a/b/c.tga";
    model.materials[1].name = "d.tga";
    qvf::Mesh mesh;
    mesh.shapes = {qvf::QuadShape(2, 2), qvf::Shape{}};
    model.meshes = {mesh};
    return model;
}

TEST_F(ModelRead, MaterialsAndMeshes) {
    const std::vector<uint8_t> file = qvf::Write(TwoMaterialModel());
    ModelData model;
    ASSERT_TRUE(model.ReadBytes(file.data(), file.size()));
    ASSERT_EQ(model.materialCount, 2);
    EXPECT_EQ(std::u16string(model.materials[0].name), u"a/b/c.tga");
    ASSERT_EQ(model.meshCount, 1);
    const ModelMesh& mesh = model.meshes[0];
    ASSERT_EQ(mesh.shapeCount, 2);
    // The quad is stored as two separate triangles, so its 2 x 3 corners give 6 vertices and none
    // is shared.
    EXPECT_EQ(mesh.shapes[0].vertexCount, 6);
    EXPECT_EQ(mesh.shapes[0].indexCount, 6);
    EXPECT_EQ(mesh.shapes[1].vertexCount, 0);
    const PrimVer3VNTCC& v = mesh.shapes[0].vertices[2];
    // A quad 2 units wide reaches from -1 to 1, which puts this corner at x = 1.
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.nz, 1);
    EXPECT_FLOAT_EQ(v.r2, v.r);  // color2 repeats the colour
    // Indices simply count up, so entry 5 refers to vertex 5, the last of the quad.
    EXPECT_EQ(mesh.shapes[0].indices[5], 5);
}

TEST_F(ModelRead, NoMaterialsMeansEightByteMeshes) {
    qvf::Model m;
    m.meshes.resize(3);
    std::vector<uint8_t> file = qvf::Write(m);
    // 12 + 4 + 3 x 8 = 40 bytes: with no materials there are no per-shape records, and a mesh
    // shrinks to 8 bytes.
    EXPECT_EQ(file.size(), 12u + 4u + 3u * 8u);
    ModelData model;
    ASSERT_TRUE(model.ReadBytes(file.data(), file.size()));
    EXPECT_EQ(model.meshCount, 3);
    EXPECT_EQ(model.meshes[0].shapeCount, 0);
}

TEST_F(ModelRead, NegativeNameLengthIsAMaterialWithoutTexture) {
    qvf::Model m = TwoMaterialModel();
    // Replaces the written length of the first name. The check on "d.tga" below shows that the
    // reader is still aligned with the data after such an entry.
    m.materials[0].lengthOverride = -1;
    std::vector<uint8_t> file = qvf::Write(m);
    ModelData model;
    ASSERT_TRUE(model.ReadBytes(file.data(), file.size()));
    EXPECT_FALSE(model.materials[0].HasName());
    EXPECT_EQ(std::u16string(model.materials[1].name), u"d.tga");
}

// Indices are 16-bit: a shape of 65536 vertices is the largest one they can address.
TEST_F(ModelRead, VertexCountLimitIsWhatSixteenBitIndicesReach) {
    for (const uint32_t count : {65536u, 65537u}) {
        SCOPED_TRACE(count);
        qvf::Model m;
        m.materials.resize(1);
        qvf::Mesh mesh;
        mesh.shapes.resize(1);
        mesh.shapes[0].vertices.assign(count,
                                       qvf::Vertex{{1, 2, 3}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}});
        m.meshes = {mesh};
        const std::vector<uint8_t> file = qvf::Write(m);
        ModelData model;
        const bool accepted = count <= ModelData::kMaxShapeVertices;
        ASSERT_EQ(model.ReadBytes(file.data(), file.size()), accepted);
        if (accepted) {
            // 65536 / 3 gives 21845 whole faces, hence 65535 indices. Vertex 65535 is kept
            // although no face uses it, which is why its z is read back through count - 1.
            const TlFreeShape& shape = model.meshes[0].shapes[0];
            ASSERT_EQ(shape.vertexCount, int(count));
            // 65536 is no multiple of 3: the last whole face ends at index 65534.
            ASSERT_EQ(shape.indexCount, 65535);
            EXPECT_EQ(shape.indices[65534], 65534);
            EXPECT_FLOAT_EQ(shape.vertices[count - 1].z, 3);
        }
    }
}

TEST_F(ModelRead, DamagedFilesAreRejected) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    qvf::Model longName = TwoMaterialModel();
    // All 256 characters are really in the file, so the refusal has to come from the length itself
    // and not from running out of data.
    longName.materials[0].name = std::string(256, 'x');
    longName.materials[0].lengthOverride = 256;
    qvf::Model tooManyVertices = TwoMaterialModel();
    tooManyVertices.meshes[0].shapes[0].countOverride = 65537;
    qvf::Model hugeCount = TwoMaterialModel();
    // The largest positive 32-bit count. Multiplied by the size of a vertex it no longer fits 32
    // bits, so the count must be bounded before a byte size is worked out from it.
    hugeCount.meshes[0].shapes[0].countOverride = 0x7FFFFFFF;
    std::vector<uint8_t> badMagic = qvf::Write(TwoMaterialModel());
    // Byte 3 is the last byte of the magic; the three before it still match.
    badMagic[3] = '!';
    std::vector<uint8_t> manyMaterials = qvf::Write(TwoMaterialModel());
    // The material count sits at offset 8, directly before the material names.
    manyMaterials[8] = 0xFF, manyMaterials[9] = 0xFF, manyMaterials[10] = 0xFF;
    const Case cases[] = {
        {"name of 256 bytes", qvf::Write(longName)},
        {"more vertices than 16-bit indices reach", qvf::Write(tooManyVertices)},
        {"vertex count past the end", qvf::Write(hugeCount)},
        {"QVF followed by another byte", badMagic},
        {"material count past the end", manyMaterials},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        EXPECT_FALSE(model.ReadBytes(c.file.data(), c.file.size()));
        // Some cases fail in a shape, after the materials were already read. The failed read must
        // drop those too, leaving the model empty instead of half filled.
        EXPECT_EQ(model.materialCount, 0);
        EXPECT_EQ(model.meshes, nullptr);
    }
    // A cut anywhere inside the file is a failed read, never a read past the end.
    const std::vector<uint8_t> file = qvf::Write(TwoMaterialModel());
    // Runs from an empty file to one that lacks just its last byte. The copy has exactly the cut
    // length, so reading too far would leave the buffer instead of landing in the rest of the
    // file.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        ModelData model;
        EXPECT_FALSE(model.ReadBytes(part.data(), part.size())) << cut;
    }
}

// The area maps and the common field model carry a mesh-name table behind the model in the
// same entry: the reader must stop exactly at its first length word, also when the model
// does not start the entry. A failed read leaves the cursor where it was.
TEST_F(ModelRead, ReaderStopsRightBehindTheModel) {
    qvf::Model m = TwoMaterialModel();
    m.meshes.push_back(m.meshes[0]);
    // Measured before the mesh names are added, so it is also the distance from the start of the
    // model to the name table.
    const size_t modelSize = qvf::Write(m).size();
    m.meshNames = {"hall", "stairs"};
    std::vector<uint8_t> entry = {1, 2, 3, 4, 5, 6};  // what an owner read before the model
    const std::vector<uint8_t> file = qvf::Write(m);
    entry.insert(entry.end(), file.begin(), file.end());

    TlFileReader reader;
    reader.SetData(u"map0.qvf", entry.data(), uint32_t(entry.size()));
    // The model starts at offset 6, which is no multiple of 4, so the reader can't count on
    // aligned words.
    ASSERT_TRUE(reader.SetCursor(6));
    ModelData model;
    ASSERT_TRUE(model.Read(&reader));
    EXPECT_EQ(model.meshCount, 2);
    EXPECT_EQ(reader.GetCursor(), 6 + modelSize);
    // The first word of the table is the length of "hall"; no count of names comes before it.
    EXPECT_EQ(reader.ReadS32(), 4);
    // The name has no terminator in the file, so the string below is built with an explicit
    // length.
    char name[4];
    ASSERT_TRUE(reader.ReadBytes(name, 4));
    EXPECT_EQ(std::string(name, 4), "hall");

    std::vector<uint8_t> damaged = entry;
    // Breaks the last magic byte, counted from the model's start at 6 and not from the start of
    // the entry.
    damaged[6 + 3] = '!';
    TlFileReader bad;
    bad.SetData(u"map0.qvf", damaged.data(), uint32_t(damaged.size()));
    ASSERT_TRUE(bad.SetCursor(6));
    EXPECT_FALSE(model.Read(&bad));
    EXPECT_EQ(bad.GetCursor(), 6u);
    reader.Close(false);
    bad.Close(false);
}

// A package "models.dat" in "resource/002" with the textures of TwoMaterialModel, and the
// model itself as "m.qvf" in "resource/004".
void WriteModelArchives() {
    const std::vector<uint8_t> png =
        rendertest::MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 5));
    // The materials ask for .tga names while the entries end in .dds, so a lookup has to exchange
    // the extension. "c_n.dds" becomes the second texture of "a/b/c.tga"; "d.dds" has no such
    // partner.
    ArchiveWriter package;
    package.Add(std::u16string(u"a/b/c.dds"), png);
    package.Add(std::u16string(u"c_n.dds"), png);
    package.Add(std::u16string(u"d.dds"), png);
    std::vector<uint8_t> packageImage, textures, models;
    package.Build(&packageImage);
    ArchiveWriter archive002;
    // The tests ask for "models.ctpk", "Models.ctpk" and "dir/models.ctpk", and all of these must
    // lead to this entry. The package is an archive stored inside an archive, so it is built
    // first.
    archive002.Add(std::u16string(u"models.dat"), packageImage);
    archive002.Build(&textures);
    ArchiveWriter archive004;
    archive004.Add(std::u16string(u"m.qvf"), qvf::Write(TwoMaterialModel()));
    archive004.Build(&models);
    rendertest::Environment().folder->Write("002", textures);
    rendertest::Environment().folder->Write("004", models);
}

class ModelLoad : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip inside GlTest::SetUp returns from that function alone, so control still arrives
        // here and has to be checked.
        if (!IsSkipped())
            WriteModelArchives();
    }
};

TEST_F(ModelLoad, LoadTexturesTakesOnlyUsedMaterials) {
    ModelData model;
    ASSERT_TRUE(model.Open(u"m.qvf"));
    model.LoadTextures(u"Models.ctpk", GetMemoryPool(MemoryPool::Main));
    // Material 1 belongs to the shape without vertices, so its texture is left out even though the
    // package contains it.
    EXPECT_EQ(model.loadedMaterialCount, 1);
    EXPECT_FALSE(model.materials[0].texture.IsEmpty());
    EXPECT_TRUE(model.materials[0].texture.texture.second.HasPixels());  // c_n.dds
    EXPECT_TRUE(model.materials[1].texture.IsEmpty());
    EXPECT_FALSE(model.package.IsOpen());
    EXPECT_FALSE(model.Open(u"missing.qvf"));
}

// Records, when it runs, what the nodes before it have done.
class ProbeNode : public TlLoaderNode {
public:
    explicit ProbeNode(std::function<void()> probe) : probe_(std::move(probe)) {}
    void Execute() override { probe_(); }

private:
    std::function<void()> probe_;
};

TEST_F(ModelLoad, ModelNodeRunsPackageMaterialsAndCloseBeforeLaterNodes) {
    ModelData model;
    TlLoaderQueue queue;
    bool probed = false;
    queue.Append(
        new TlModelLoader(&model, u"m.qvf", u"models.ctpk", 0, GetMemoryPool(MemoryPool::Main)));
    // The probe is appended before the model node has run. It still executes last because the
    // model node inserts its own nodes directly behind itself, ahead of what was already waiting.
    queue.Append(new ProbeNode([&] {
        probed = true;
        // Both materials were loaded (QueueLoaders takes every material) while the package
        // was open, and it has been closed since.
        EXPECT_FALSE(model.materials[0].texture.IsEmpty());
        EXPECT_FALSE(model.materials[1].texture.IsEmpty());
        EXPECT_FALSE(model.package.IsOpen());
        EXPECT_FALSE(queue.HasOpenPackage());
    }));
    // The package node opens once the model node has inserted it.
    queue.Step();
    EXPECT_FALSE(queue.HasOpenPackage());
    queue.Step();
    EXPECT_TRUE(queue.HasOpenPackage());
    EXPECT_TRUE(model.package.IsOpen());
    // Step returns true once the queue is finished, so the loop needs no body.
    while (!queue.Step()) {
    }
    // Without this check, a queue that dropped the probe would pass, since the expectations inside
    // it would never run.
    EXPECT_TRUE(probed);
    EXPECT_EQ(queue.GetLastResult(), 0);

    // Materials run last to first: the second one is loaded first.
    TlLoaderQueue order;
    ModelData second;
    order.Append(
        new TlModelLoader(&second, u"m.qvf", u"models.ctpk", 0, GetMemoryPool(MemoryPool::Main)));
    order.Step();  // model
    order.Step();  // package
    order.Step();  // first material to run
    EXPECT_FALSE(second.materials[1].texture.IsEmpty());
    EXPECT_TRUE(second.materials[0].texture.IsEmpty());
    // Run to the end before the releases below, because the remaining nodes still work on this
    // model and its package.
    while (!order.Step()) {
    }
    model.Release();
    second.Release();
}

TEST_F(ModelLoad, TextureShapeAndBlankNodes) {
    TexturePackage package;
    TextureImage texture, blank;
    TlShape shape;
    TlLoaderQueue queue;
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    queue.Append(new TlTexturePackageLoader(&package, u"dir/models.ctpk"));
    queue.Append(new TlTextureLoader(&texture, &package, u"d.tga", main));
    // Must come after the texture node, which reads from the open package. The two nodes behind it
    // need no package.
    queue.Append(new TlLoaderPacageCloseNode());
    queue.Append(new TlTextureCreateLoader(&blank, 16, 8, main));
    queue.Append(new TlShapeLoader(&shape, GetMemoryPool(MemoryPool::Vertex)));
    while (!queue.Step()) {
    }
    EXPECT_FALSE(texture.IsEmpty());
    EXPECT_FALSE(package.IsOpen());
    EXPECT_EQ(blank.texture.colour.width, 16);
    EXPECT_EQ(blank.texture.colour.format, uint32_t(GL_RGBA));
    EXPECT_EQ(blank.texture.colour.pixels[0], 0);
    // The shape node just assigns the pool; the shape has no geometry afterwards.
    EXPECT_EQ(shape.shapePool, GetMemoryPool(MemoryPool::Vertex));
    EXPECT_TRUE(shape.IsEmpty());
    texture.Release();
    blank.Release();
}

TEST_F(ModelLoad, MeshDrawBindsEachMaterial) {
    ModelData model;
    ASSERT_TRUE(model.Open(u"m.qvf"));
    model.LoadTextures(u"models.ctpk", GetMemoryPool(MemoryPool::Main));
    UseSimpleShader();
    RenderContext& context = GetRenderContext();
    context.Reset();
    // Draws the shapes in order, so the texture still bound afterwards is that of the last shape,
    // even though it has no vertices.
    model.meshes[0].Draw(context);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The second material names a texture the package load skipped: it binds, empty.
    EXPECT_EQ(context.currentTexture, &model.materials[1].texture);
    model.meshes[0].DrawPart(context, 0);
    EXPECT_EQ(context.currentTexture, &model.materials[0].texture);
    model.meshes[0].DrawPart(context, 7);  // outside: nothing
    model.Release();
    EXPECT_EQ(model.materialCount, 0);
}

}  // namespace
