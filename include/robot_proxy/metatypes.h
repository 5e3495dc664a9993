#pragma once

/// @file
/// The controller's types that travel as signal arguments, declared to Qt's meta-type system. Every
/// public header with such a signal includes this one before its class, so the declarations precede
/// the first use in any translation unit (Qt 6's moc output instantiates them).

#include <QMetaType>

#include "korvu_sdk/types.h"

Q_DECLARE_METATYPE(temla::common_interface::RobotMsg)
Q_DECLARE_METATYPE(temla::common_interface::RobotModeType)
Q_DECLARE_METATYPE(temla::common_interface::SafetyModeType)
Q_DECLARE_METATYPE(temla::common_interface::OperationalModeType)
Q_DECLARE_METATYPE(temla::common_interface::RuntimeState)
