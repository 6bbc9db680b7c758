/*
 * Tests the service bundle that the model is built from. One test checks what
 * productionModelServices fills in: the concrete clock, runner, printing system and native
 * printing, the temporary, home and CUPS configuration paths, the QA folder and the application
 * information. It also checks that the services the view supplies are left empty. The other test
 * removes a single service from a test bundle and expects the VaskelModel constructor to refuse it
 * with an invalid_argument that names the service.
 */
#include "app/model/model_services.h"

#include "app/model/thread_pool_runner.h"
#include "app/model/vaskel_model.h"
#include "localization/app_information.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QDir>

#include <stdexcept>
#include <string>

namespace vaskel {
namespace {

using testing::InlineRunner;
using testing::TestServices;

TEST(ModelServices, ProductionBundleLeavesOnlyTheViewsServicesEmpty)
{
    ModelServices services = productionModelServices();
    EXPECT_EQ(services.fileDialogs, nullptr);
    EXPECT_EQ(services.urlOpener, nullptr);
    // dynamic_cast yields null when the held object is not of that concrete type, so each
    // EXPECT_NE checks which implementation was chosen, not merely that one is set.
    EXPECT_NE(dynamic_cast<SystemClock*>(services.clock.get()), nullptr);
    EXPECT_NE(dynamic_cast<ThreadPoolRunner*>(services.runner.get()), nullptr);
    EXPECT_NE(dynamic_cast<LocalPrintingSystem*>(services.printingSystem.get()), nullptr);
    EXPECT_NE(dynamic_cast<LocalNativePrinting*>(services.nativePrinting.get()), nullptr);
    EXPECT_EQ(services.printDialogs, nullptr);
    EXPECT_FALSE(services.endTextEditing);
    // The paths are compared as std::string with QDir's own text, so any normalisation of the path
    // in the bundle would fail these checks.
    EXPECT_EQ(services.temporaryFolder, QDir::tempPath().toStdString());
    EXPECT_EQ(services.settingsPaths.home, QDir::homePath().toStdString());
    EXPECT_EQ(services.settingsPaths.cupsConfiguration, "/etc/cups");
    // This test program is started without the QA option.
    EXPECT_EQ(services.qaFolder, std::nullopt);
    EXPECT_EQ(services.applicationInformation->versionText(), "0.8.4");
    EXPECT_EQ(services.applicationInformation->iconFile(), AppInformation::installedFolder() / "VaskelIcon.png");
}

TEST(ModelServices, ModelRefusesABundleWithAServiceMissing)
{
    TestServices services(std::nullopt, std::make_unique<InlineRunner>());
    // Only the URL opener is dropped, so the error message has to name exactly that service.
    services.bundle.urlOpener.reset();
    try {
        // If construction returns, ADD_FAILURE records a non-fatal failure. An exception of
        // another type escapes the catch and fails the test.
        VaskelModel model(std::move(services.bundle));
        ADD_FAILURE() << "the model accepted a bundle without a URL opener";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "The model service \"urlOpener\" is missing.");
    }
}

} // namespace
} // namespace vaskel
