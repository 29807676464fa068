# Makes a unit and a header of each picture for a firmware built with GNU Make.
#
#   BMP2EPD_PICTURES = pictures/badge.bmp pictures/logo.bmp
#   include /usr/share/bmp2epd/firmware/bmp2epd.mk
#
# Each 24-bit BMP (bmp2epd-prepare makes one of any picture) gives a unit and a header in the
# folder that make runs in, named after it: badge.c and badge.h, converted again whenever the
# picture changes. Give the pictures before the include, then add $(BMP2EPD_OBJECTS) to the
# program's objects and $(BMP2EPD_HEADERS) to the prerequisites of the objects whose files
# include them; $(BMP2EPD_FILES) is every file that it makes. Including this file before the makefile's first target leaves the default goal
# to the makefile.
#
#   BMP2EPD_LAYOUT_OPTIONS   options of bmp2epd-layout for every picture: --compress keeps the
#                            rows compressed, and $(BMP2EPD_OBJECTS) then holds the decoder,
#                            bmp2epd_unpack.o, compiled from beside this file
#   BMP2EPD_KIND_<name>      the layout of one picture: planes (the default), bwr, bw or grey4
#   BMP2EPD_OPTIONS_<name>   more options of bmp2epd-layout for one picture (--ink 0, --pad 8)
#   BMP2EPD, BMP2EPD_LAYOUT  the programs, found on the PATH unless given
#
# The units are compiled with -ffunction-sections -fdata-sections, so that a program linked with
# -Wl,--gc-sections keeps only the arrays and functions that it reads. A picture that fails to
# convert leaves no planes file behind, so that the next make converts it again.

bmp2epd_default_goal := $(.DEFAULT_GOAL)

BMP2EPD_FIRMWARE := $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
BMP2EPD ?= bmp2epd
BMP2EPD_LAYOUT ?= bmp2epd-layout

bmp2epd_names := $(basename $(notdir $(BMP2EPD_PICTURES)))
BMP2EPD_UNITS := $(bmp2epd_names:%=%.c)
BMP2EPD_HEADERS := $(bmp2epd_names:%=%.h)
BMP2EPD_OBJECTS := $(bmp2epd_names:%=%.o)
# Every file that the conversions make, for a clean rule.
BMP2EPD_FILES := $(BMP2EPD_UNITS) $(BMP2EPD_HEADERS) $(bmp2epd_names:%=%.planes)
ifneq ($(filter --compress,$(BMP2EPD_LAYOUT_OPTIONS)),)
BMP2EPD_OBJECTS += bmp2epd_unpack.o
endif
# A compressed unit includes the decoder's header, which is beside this file.
BMP2EPD_CPPFLAGS := -I$(BMP2EPD_FIRMWARE)

vpath %.bmp $(sort $(dir $(BMP2EPD_PICTURES)))
vpath bmp2epd_unpack.c $(BMP2EPD_FIRMWARE)
vpath bmp2epd_unpack.h $(BMP2EPD_FIRMWARE)
vpath bmp2epd_unpack_avr.h $(BMP2EPD_FIRMWARE)

# The planes file is written at every conversion, while the unit and the header are replaced
# only where their text changes: it is what make compares with the picture, so that a picture
# saved again with the same pixels converts once and compiles nothing.
bmp2epd_convert = $(BMP2EPD) $(1) $*.planes && { $(BMP2EPD_LAYOUT) $(BMP2EPD_LAYOUT_OPTIONS) \
  $(BMP2EPD_OPTIONS_$*) --header $*.h $(or $(BMP2EPD_KIND_$*),planes) $*.planes $*.c || \
  { rm -f $*.planes; exit 1; }; }
bmp2epd_picture = $(firstword $(filter %/$*.bmp $*.bmp,$(BMP2EPD_PICTURES)))

$(bmp2epd_names:%=%.planes): %.planes: %.bmp
	$(call bmp2epd_convert,$<)

# Made with the planes; converted again only where one of them was removed.
$(BMP2EPD_UNITS): %.c: %.planes
	$(if $(wildcard $@),,$(call bmp2epd_convert,$(bmp2epd_picture)))
$(BMP2EPD_HEADERS): %.h: %.planes
	$(if $(wildcard $@),,$(call bmp2epd_convert,$(bmp2epd_picture)))

$(BMP2EPD_OBJECTS): CPPFLAGS += $(BMP2EPD_CPPFLAGS)
$(BMP2EPD_OBJECTS): CFLAGS += -ffunction-sections -fdata-sections

.DEFAULT_GOAL := $(bmp2epd_default_goal)
