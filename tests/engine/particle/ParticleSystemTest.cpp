/*
 * Runs ParticleSystem nodes in a live scene, stepping the Director frame by frame and then looking
 * at the emitter, the trace lines and the texture. The fixture sets up asset roots, a trace sink
 * and a running scene before each test and undoes them afterwards, because these live in
 * process-wide objects. Reports of missing files are remembered between creations, so the two
 * tests about them use different file names.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/base/Trace.h"
#include "engine/director/Director.h"
#include "engine/particle/ParticleSystem.h"
#include "engine/picture/Texture.h"

using namespace eng;

namespace {

class ParticleSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AssetPaths::setRoots({PARTICLE_TEST_DATA});
        // Stores each event as one line, kind then details, so tests can match text such as
        // "missing particle NoSuch.plist". The sink captures this fixture and must not outlive it.
        Trace::setSink([this](const TraceEvent& e) { trace.push_back(e.kind + " " + e.details); });
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    // The sink is removed first, so whatever the later steps trace no longer reaches this fixture.
    // Cached textures are dropped so that the next test loads its own.
    void TearDown() override {
        Trace::setSink({});
        Director::reset();
        TextureCache::instance().removeAllTextures();
        AssetPaths::setRoots({});
    }
    // Advances simulated time without waiting: 60 frames make one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->mainLoop(1.0 / 60);
    }
    std::vector<std::string> trace;
    Scene* scene = nullptr;
};

TEST_F(ParticleSystemTest, LoadsItsDefinitionAndSimulatesOnlyWhileRunning) {
    auto* p = ParticleSystem::create("Sparkle.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isActive());
    // Nothing else holds the node while it is outside the scene, so this reference keeps it alive
    // across the frames below. The release at the end pairs with it.
    p->retain();
    frames(30);
    EXPECT_EQ(p->emitter().particleCount(), 0u) << "not in the scene: paused";
    scene->addChild(p);
    frames(30);
    EXPECT_GT(p->emitter().particleCount(), 0u);
    p->release();
}

TEST_F(ParticleSystemTest, StopLetsParticlesFinishAndResetCounts) {
    auto* p = ParticleSystem::create("Sparkle.plist");
    scene->addChild(p);
    // Stopped before the first frame, so no particle has been born and the count stays at 0.
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    frames(20);
    EXPECT_EQ(p->emitter().particleCount(), 0u);
    p->resetSystem();
    // Called twice on purpose: each reset counts, even when nothing ran in between.
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->resetCount(), 2);
    frames(10);
    EXPECT_GT(p->emitter().particleCount(), 0u);
    EXPECT_NE(p->dumpExtra().find("active=1 resets=2"), std::string::npos);

    // Stopped, then started again: it emits on without a reset (where a
    // stopped one is empty after 20 frames, as above).
    p->stopSystem();
    p->startSystem();
    EXPECT_TRUE(p->isActive());
    frames(20);
    EXPECT_GT(p->emitter().particleCount(), 0u);
    // Starting again is not a reset, so the count stays at 2.
    EXPECT_EQ(p->resetCount(), 2);
}

TEST_F(ParticleSystemTest, MissingFileGivesTheDefaultEmitterAndIsTracedOnce) {
    auto* a = ParticleSystem::create("NoSuch.plist");
    auto* b = ParticleSystem::create("NoSuch.plist");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A missing definition still yields a usable node, one that runs the default emitter.
    EXPECT_EQ(a->emitter().config(), ParticleConfig::defaultEmitter());
    int count = 0;
    // The comparison adds 1 for each matching line. Two creations must leave a single report.
    for (auto& line : trace)
        count += line == "missing particle NoSuch.plist";
    EXPECT_EQ(count, 1);
}

TEST_F(ParticleSystemTest, AMissingFileIsTracedAgainAfterTheReportsAreForgotten) {
    // Counts over the whole trace, which is not cleared in between, so the totals add up: 1 first,
    // then 2.
    auto countMissing = [&] {
        int count = 0;
        for (auto& line : trace)
            count += line == "missing particle NoSuchEither.plist";
        return count;
    };
    ParticleSystem::create("NoSuchEither.plist");
    ParticleSystem::create("NoSuchEither.plist");
    EXPECT_EQ(countMissing(), 1);
    ParticleSystem::forgetMissingFiles();
    ParticleSystem::create("NoSuchEither.plist");
    EXPECT_EQ(countMissing(), 2);
}

TEST_F(ParticleSystemTest, FreeParticlesAreBornAtTheNodesWorldPosition) {
    auto* holder = Node::create();
    holder->setPosition(100, 200);
    scene->addChild(holder);
    auto* p = ParticleSystem::createWithConfig(ParticleConfig::defaultEmitter());
    p->setPosition(10, 20);
    p->setPositionType(ParticleSystem::PositionType::Free);
    holder->addChild(p);
    frames(3);
    // Holder (100, 200) plus own position (10, 20). In the Relative mode below, the holder's
    // offset is left out and (10, 20) remains.
    EXPECT_EQ(p->emitter().sourcePosition(), Vec2(110, 220));
    p->setPositionType(ParticleSystem::PositionType::Relative);
    frames(1);
    EXPECT_EQ(p->emitter().sourcePosition(), Vec2(10, 20));
}

// A definition's picture is looked up beside the definition file, else among the assets.
TEST_F(ParticleSystemTest, FindsItsPictureBesideItsDefinitionElseAmongTheAssets) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("particle-pictures-" + std::to_string(::getpid()));
    fs::create_directories(root / "fx");
    // Writes a picture with all bytes at 255, opaque white, four bytes per pixel. A failed
    // assertion here leaves only the lambda, not the test.
    auto png = [](const fs::path& path, unsigned width, unsigned height) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels(static_cast<size_t>(width) * height * 4, 255);
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr), 0);
    };
    // The definition names its picture by a full path from another machine, so only the last part
    // of that path can lead to a file here.
    auto definition = [&](const std::string& name, const std::string& picture) {
        std::ofstream(root / name) << "<plist version=\"1.0\"><dict><key>textureFileName</key>"
                                   << "<string>/Users/designer/art/" << picture
                                   << "</string></dict></plist>\n";
    };
    // The two pictures differ in size, so the 3x2 and 5x4 checks below show which file was picked.
    // The first lies beside its definition, the second only at the asset root.
    png(root / "fx" / "spark.png", 3, 2);
    png(root / "glow.png", 5, 4);
    definition("fx/Spark.plist", "spark.png");
    definition("fx/Glow.plist", "glow.png");
    // Replaces the root set by the fixture, and must come before the creations below, which look
    // up their files through it.
    AssetPaths::setRoots({root.string()});

    auto* beside = ParticleSystem::create("fx/Spark.plist");
    auto* atRoot = ParticleSystem::create("fx/Glow.plist");
    ASSERT_NE(beside->getTexture(), nullptr);
    ASSERT_NE(atRoot->getTexture(), nullptr);
    EXPECT_FALSE(beside->getTexture()->missing());
    EXPECT_EQ(beside->getTexture()->size(), Size(3, 2));
    EXPECT_FALSE(atRoot->getTexture()->missing());
    EXPECT_EQ(atRoot->getTexture()->size(), Size(5, 4));
    // The search starts at position 0 only, so this tests whether a line begins with "missing".
    for (const std::string& line : trace)
        EXPECT_EQ(line.rfind("missing", 0), std::string::npos) << line;
    fs::remove_all(root);
}

TEST_F(ParticleSystemTest, AutoRemoveOnFinish) {
    auto* p = ParticleSystem::create("Sparkle.plist");
    scene->addChild(p);
    p->setAutoRemoveOnFinish(true);
    p->stopSystem();
    // 600 frames are 10 simulated seconds, ample time for a stopped system to finish and leave the
    // scene.
    frames(600);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

} // namespace
