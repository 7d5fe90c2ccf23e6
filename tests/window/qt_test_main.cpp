// The main of the window tests: one QApplication for all cases of a test program.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // the tests close windows of their own
  return RUN_ALL_TESTS();
}
