#include "app/cveld_app.h"

int main(int argc, char** argv) {
  veld::CVELDApp app(argc, argv);
  app.InitInstance();
  return 0;
}
