/*
 * Checks the SDL input backend against virtual joysticks, so no hardware is needed. The fixture
 * attaches virtual devices and keeps an SDL handle to each; tests set buttons, axes and hats
 * through those handles, and the helpers run an SDL update before reading through the backend. SDL
 * is started once for the whole suite, while the backend object and the devices are made anew for
 * each test. The tests cover listing, value scaling, slots moving after a detach, and reads
 * without focus.
 */
#include "platform/sdl/sdl_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// These ids come back packed into one number, product in the upper 16 bits and vendor in the
// lower: the controller gives 0x028E045E and the joystick 0x56781234.
constexpr Uint16 kControllerVendor = 0x045E;
constexpr Uint16 kControllerProduct = 0x028E;
constexpr Uint16 kJoystickVendor = 0x1234;
constexpr Uint16 kJoystickProduct = 0x5678;

// Pads without hardware: SDL's virtual joysticks, one laid out as a game controller, one as a
// plain joystick with 12 buttons, a hat and four axes.
class SdlInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before SDL_Init, which picks the video driver; the dummy one needs no
        // display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override { input_ = std::make_unique<platform::sdl::SdlInput>(); }
    void TearDown() override {
        // The backend goes first, while the virtual devices and their handles still exist.
        input_.reset();
        DetachAll();
    }

    // Returns a position in handles_, to be passed to Handle or Detach. It is not an SDL device
    // index, which can shift when another device goes away.
    int AttachController() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = kControllerVendor;
        desc.product_id = kControllerProduct;
        // Sets one low bit for each button or axis that exists. With six axes, for example, (1 <<
        // 6) - 1 gives 63, which marks axes 0 to 5 as present.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "Virtual controller";
        return Attach(desc);
    }

    int AttachJoystick() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 4;
        desc.nbuttons = 12;
        desc.nhats = 1;
        desc.vendor_id = kJoystickVendor;
        desc.product_id = kJoystickProduct;
        desc.name = "Virtual joystick";
        return Attach(desc);
    }

    int Attach(const SDL_VirtualJoystickDesc& desc) {
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT is used rather than ASSERT because ASSERT returns without a value and so cannot
        // compile in a function that returns int.
        EXPECT_GE(index, 0) << SDL_GetError();
        // Setting values needs an open handle; keep one per virtual device.
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        handles_.push_back(handle);
        return static_cast<int>(handles_.size()) - 1;
    }

    // Removes one virtual device. Its entry in handles_ becomes null rather than being erased, so
    // the numbers given out for other devices stay valid and a second Detach of the same one does
    // nothing.
    void Detach(int which) {
        SDL_Joystick*& handle = handles_[static_cast<size_t>(which)];
        if (handle == nullptr) {
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        // Detaching takes a device index, and indices change as devices come and go, so the
        // current one is looked up through the instance id, which stays fixed. The loop stops
        // right after the detach because that changes the list.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
        SDL_JoystickClose(handle);
        handle = nullptr;
        SDL_JoystickUpdate();
    }

    void DetachAll() {
        for (size_t i = 0; i < handles_.size(); ++i) {
            Detach(static_cast<int>(i));
        }
        // Cleared only after every entry has been detached and closed; numbers from earlier
        // attaches are invalid from here on.
        handles_.clear();
    }

    SDL_Joystick* Handle(int which) { return handles_[static_cast<size_t>(which)]; }

    // Opens the first pad that is not a game controller, as the engine does.
    bool OpenPlainJoystick() {
        const std::vector<platform::PadDeviceInfo> pads = input_->ListPads();
        for (size_t i = 0; i < pads.size(); ++i) {
            if (!pads[i].isGameController) {
                return input_->OpenJoystick(i);
            }
        }
        return false;
    }

    bool ReadJoystick(platform::JoystickSnapshot& out) {
        // Values set on a virtual joystick take effect at the next SDL_JoystickUpdate; without
        // this call the read would see the old state.
        SDL_JoystickUpdate();
        return input_->ReadJoystick(out);
    }

    bool ReadController(platform::ControllerSnapshot& out) {
        SDL_JoystickUpdate();
        // Reads slot 0, the first attached controller, whatever plain joysticks are present.
        return input_->ReadController(0, out);
    }

    std::unique_ptr<platform::sdl::SdlInput> input_;
    // Indexed by the numbers Attach returns; null marks a device already detached.
    std::vector<SDL_Joystick*> handles_;
};

TEST_F(SdlInputTest, ListsGameControllersApartFromOtherJoysticks) {
    AttachController();
    AttachJoystick();
    const std::vector<platform::PadDeviceInfo> pads = input_->ListPads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_TRUE(pads[0].isGameController);
    EXPECT_EQ(pads[0].vendorProductId, (uint32_t{kControllerProduct} << 16) | kControllerVendor);
    EXPECT_FALSE(pads[1].isGameController);
    EXPECT_EQ(pads[1].vendorProductId, (uint32_t{kJoystickProduct} << 16) | kJoystickVendor);
}

TEST_F(SdlInputTest, ControllerReadsButtonsTriggersAndSticksWithYUp) {
    const int controller = AttachController();
    platform::ControllerSnapshot state;
    // Opening a controller parks its triggers at rest until their axes next change.
    ASSERT_TRUE(ReadController(state));
    SDL_JoystickSetVirtualButton(Handle(controller), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(Handle(controller), SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(Handle(controller), SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(Handle(controller), SDL_CONTROLLER_AXIS_LEFTX, 7849);
    SDL_JoystickSetVirtualAxis(Handle(controller), SDL_CONTROLLER_AXIS_LEFTY, -16000);  // up
    SDL_JoystickSetVirtualAxis(Handle(controller), SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    // A raw trigger axis runs over the full range: its middle is half pulled.
    SDL_JoystickSetVirtualAxis(Handle(controller), SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    SDL_JoystickSetVirtualAxis(Handle(controller), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ASSERT_TRUE(ReadController(state));
    EXPECT_EQ(state.buttons,
              platform::kControllerA | platform::kControllerDpadLeft | platform::kControllerStart);
    EXPECT_EQ(state.leftX, 7849);
    // SDL's stick axes grow downwards, so Y is negated: -16000 becomes 16000.
    EXPECT_EQ(state.leftY, 16000);
    // Negating -32768 would give 32768, one more than a signed 16-bit value can hold, so the
    // result is limited to 32767.
    EXPECT_EQ(state.rightY, 32767);
    // Half of the 0 to 255 range is 127.5, and the fraction is dropped.
    EXPECT_EQ(state.leftTrigger, 127);
    EXPECT_EQ(state.rightTrigger, 255);
}

TEST_F(SdlInputTest, ControllerSlotFollowsAttachAndDetach) {
    platform::ControllerSnapshot state;
    EXPECT_FALSE(ReadController(state));
    const int first = AttachController();
    const int second = AttachController();
    // Only the second controller has B down, so the buttons read from slot 0 tell which of the two
    // is answering.
    SDL_JoystickSetVirtualButton(Handle(second), SDL_CONTROLLER_BUTTON_B, 1);
    ASSERT_TRUE(ReadController(state));
    EXPECT_EQ(state.buttons, 0);
    Detach(first);
    ASSERT_TRUE(ReadController(state));
    EXPECT_EQ(state.buttons, platform::kControllerB);
    Detach(second);
    EXPECT_FALSE(ReadController(state));
}

TEST_F(SdlInputTest, JoystickReadsButtonsHatAndScaledAxes) {
    // Attached first so that the plain joystick is not at the front of the list and
    // OpenPlainJoystick has to skip an entry.
    AttachController();
    const int joystick = AttachJoystick();
    ASSERT_TRUE(OpenPlainJoystick());
    SDL_JoystickSetVirtualButton(Handle(joystick), 9, 1);
    SDL_JoystickSetVirtualButton(Handle(joystick), 11, 1);
    SDL_JoystickSetVirtualAxis(Handle(joystick), 0, 32767);
    SDL_JoystickSetVirtualAxis(Handle(joystick), 1, -32768);
    SDL_JoystickSetVirtualAxis(Handle(joystick), 2, 0);
    SDL_JoystickSetVirtualAxis(Handle(joystick), 3, 16384);

    struct HatCase {
        Uint8 hat;
        uint32_t pov;
    };
    // Angles run clockwise from up in hundredths of a degree, 4500 for each eighth of a turn. Up
    // is 0, so the centred hat needs a value of its own.
    const HatCase hats[] = {
        {SDL_HAT_CENTERED, platform::kPovCentred},
        {SDL_HAT_UP, 0},
        {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},
        {SDL_HAT_LEFT, 27000},
        {SDL_HAT_LEFTUP, 31500},
    };
    for (const HatCase& c : hats) {
        // Only the hat changes between rows; the buttons and axes set above keep their values and
        // are checked again each time.
        SDL_JoystickSetVirtualHat(Handle(joystick), 0, c.hat);
        platform::JoystickSnapshot state;
        ASSERT_TRUE(ReadJoystick(state));
        EXPECT_EQ(state.pov, c.pov) << int{c.hat};
        EXPECT_EQ(state.buttons[9], platform::kInputDown);
        EXPECT_EQ(state.buttons[11], platform::kInputDown);
        EXPECT_EQ(state.buttons[0], 0);
        // Axes are scaled to -1000 to 1000: 32767 gives 1000, -32768 gives -1000, and 16384 gives
        // 16384 * 1000 / 32767, about 500. The fourth axis arrives in rz.
        EXPECT_EQ(state.x, 1000);
        EXPECT_EQ(state.y, -1000);
        EXPECT_EQ(state.z, 0);
        EXPECT_EQ(state.rz, 500);
    }
}

TEST_F(SdlInputTest, PulledJoystickStopsReading) {
    const int joystick = AttachJoystick();
    ASSERT_TRUE(OpenPlainJoystick());
    platform::JoystickSnapshot state;
    EXPECT_TRUE(ReadJoystick(state));
    Detach(joystick);
    // Losing the device makes reads fail but does not close it; HasJoystick stays true until
    // CloseJoystick is called.
    EXPECT_TRUE(input_->HasJoystick());
    EXPECT_FALSE(ReadJoystick(state));
    input_->CloseJoystick();
    EXPECT_FALSE(input_->HasJoystick());
}

TEST_F(SdlInputTest, KeyboardAndMouseReadNothingWithoutFocus) {
    ASSERT_TRUE(input_->OpenKeyboard());
    ASSERT_TRUE(input_->OpenMouse());
    // Hidden, so that the window is not expected to take the keyboard focus.
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_PumpEvents();
    if (SDL_GetKeyboardFocus() == nullptr) {
        platform::KeyboardSnapshot keys;
        // Marker values placed before the reads: if a failed read cleared or filled the snapshots,
        // they would be gone.
        keys.keys[5] = 0x55;
        platform::MouseSnapshot mouse;
        mouse.cursorX = 7;
        EXPECT_FALSE(input_->ReadKeyboard(keys));
        EXPECT_FALSE(input_->ReadMouse(mouse));
        EXPECT_EQ(keys.keys[5], 0x55);  // untouched
        EXPECT_EQ(mouse.cursorX, 7);
    }
    SDL_DestroyWindow(window);
}

}  // namespace
